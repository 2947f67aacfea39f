// The module's two classes as the 16 bytes that cross the boundary, from src/Identity.h's words.
#pragma once

#include "Identity.h"
#include "Vst3Base.h"

namespace vst3plugin {

inline constexpr vst3::Uid kProcessorClass =
    vst3::makeUid(identity::kVst3ProcessorId[0], identity::kVst3ProcessorId[1],
                  identity::kVst3ProcessorId[2], identity::kVst3ProcessorId[3]);
inline constexpr vst3::Uid kControllerClass =
    vst3::makeUid(identity::kVst3ControllerId[0], identity::kVst3ControllerId[1],
                  identity::kVst3ControllerId[2], identity::kVst3ControllerId[3]);

}  // namespace vst3plugin
