// The LV2 UI: the panel (Panel.h) behind the UI descriptor, for the bundle's plug-in only. It
// needs the host's parent window (ui:parent) and refuses without one; it reports its size
// through ui:resize, gestures through ui:touch where the host offers them, and runs on the
// host's idle calls (ui:idleInterface). The shared object exports lv2ui_descriptor and nothing
// else.
#include <lv2/ui/ui.h>

#include <cstdint>
#include <cstring>

#include "Identity.h"
#include "MyVstMain.h"
#include "Panel.h"

namespace {

using lv2ui::Panel;

Panel* panelOf(LV2UI_Handle ui) { return static_cast<Panel*>(ui); }

const void* featureData(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features && features[i]; ++i)
        if (features[i]->URI && std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    return nullptr;
}

// No exception may cross back into the host.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (!pluginUri || std::strcmp(pluginUri, identity::kLv2Uri) != 0 || !widget) return nullptr;
    const void* parent = featureData(features, LV2_UI__parent);
    const auto* resize = static_cast<const LV2UI_Resize*>(featureData(features, LV2_UI__resize));
    lv2ui::Host host;
    host.write = write;
    host.controller = controller;
    host.touch = static_cast<const LV2UI_Touch*>(featureData(features, LV2_UI__touch));
    try {
        auto panel = Panel::create(&main_plugin, reinterpret_cast<uintptr_t>(parent), host);
        if (!panel) return nullptr;
        if (resize && resize->ui_resize)
            resize->ui_resize(resize->handle, panel->width(), panel->height());
        *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(panel->window()));
        return panel.release();
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle ui) { delete panelOf(ui); }

void portEvent(LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (format != 0 || size != sizeof(float) || !buffer) return;  // a control port's float
    float value;
    std::memcpy(&value, buffer, sizeof value);
    panelOf(ui)->portEvent(port, value);
}

int idle(LV2UI_Handle ui) {
    panelOf(ui)->idle();
    return 0;  // the panel closes only when the host cleans it up
}

const LV2UI_Idle_Interface kIdle = {idle};

const void* extensionData(const char* uri) {
    return uri && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &kIdle : nullptr;
}

const LV2UI_Descriptor kDescriptor = {identity::kLv2UiUri, instantiate, cleanup, portEvent,
                                      extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
