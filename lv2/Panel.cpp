#include "Panel.h"

#include <new>

namespace lv2ui {

std::unique_ptr<Panel> Panel::create(EntryFunction entry, unsigned long parent, const Host& host) {
    if (!entry || !parent || !host.write) return nullptr;
    std::unique_ptr<Panel> panel(new (std::nothrow) Panel(host));
    if (!panel) return nullptr;
    panel->editor_ = adapter::Editor::create(
        entry, reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), *panel);
    if (!panel->editor_) return nullptr;
    return panel;
}

unsigned long Panel::window() const {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(editor_->window().handle()));
}

// The port is looked at before the panel: jalv 1.6.6 goes on sending its output ports' values to a
// UI it has cleaned up, with a null handle.
void Panel::portEvent(uint32_t port, float value) {
    if (port < lv2ports::kNumPorts && lv2ports::isControlInput(lv2ports::kPortParameter.of[port]))
        editor_->hostValue(lv2ports::kPortParameter.of[port], value);
}

void Panel::edited(int32_t parameter, float value) {
    host_.write(host_.controller, lv2ports::portOf(parameter), sizeof value, 0, &value);
}

bool Panel::gesture(int32_t parameter, bool begins) {
    if (!host_.touch) return false;
    host_.touch->touch(host_.touch->handle, lv2ports::portOf(parameter), begins);
    return true;
}

}  // namespace lv2ui
