// The LV2 UI's panel: the editor (adapter/Editor.h) for an LV2 host. The panel's effect takes the
// host's control input values (the ports of the parameters that are ones), its edits become the
// host's port writes, and its begin and end of an edit the host's ui:touch grab and release
// (where the host offers ui:touch). Everything here runs on the host's user-interface thread.
#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>

#include "Editor.h"
#include "Ports.h"

namespace lv2ui {

using EntryFunction = adapter::EditorEntry;

// How the panel reaches its host.
struct Host {
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Touch* touch = nullptr;  // null when the host offers no ui:touch
};

class Panel final : private adapter::EditorHost {
public:
    // The editor open in a window inside parent (an X11 window id) on $DISPLAY; null when the
    // entry gives no effect with an editor or the display cannot be reached.
    static std::unique_ptr<Panel> create(EntryFunction entry, unsigned long parent,
                                         const Host& host);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The panel's window, the host's widget, of the editor's size.
    unsigned long window() const;
    int width() const { return editor_->width(); }
    int height() const { return editor_->height(); }

    // A control port's value from the host, for the next idle; other ports are not the panel's.
    void portEvent(uint32_t port, float value);
    // The host's values that changed, then the editor's idle.
    void idle() { editor_->idle(); }

private:
    explicit Panel(const Host& host) : host_(host) {}
    bool holds(int32_t parameter) const override { return lv2ports::isControlInput(parameter); }
    void edited(int32_t parameter, float value) override;
    bool gesture(int32_t parameter, bool begins) override;

    const Host host_;
    std::unique_ptr<adapter::Editor> editor_;
};

}  // namespace lv2ui
