#include "PanelPicture.h"

namespace lv2ui_test {

editor_test::Picture panelAfter(const Settings& settings, int32_t program) {
    editor_test::Effect fx;
    fx.open();
    fx.idle();
    if (program != 0) fx.effect().setProgram(program);
    for (auto [index, value] : settings) fx.effect().setParameter(index, value);
    fx.idle();
    return fx.picture();
}

}  // namespace lv2ui_test
