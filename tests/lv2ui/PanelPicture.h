// What the panel must show: the editor of an effect made in-process, drawn offscreen after the
// same settings in the same order. The UI's editor opens with program 0's values and is given the
// host's afterwards, so these are given to the open editor too (the editor shows the Beat knob's
// step for a value it is given, the value itself for one it opens with).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "EditorSupport.h"

namespace lv2ui_test {

using Settings = std::vector<std::pair<int32_t, float>>;

// After the program's values (none for program 0, which the editor opens with), then the
// settings in their order.
editor_test::Picture panelAfter(const Settings& settings, int32_t program = 0);

}  // namespace lv2ui_test
