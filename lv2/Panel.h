// The LV2 UI's panel: our editor, driven as a VST 2 host drives it. The panel creates an effect of
// its own through the entry function, with a host callback of its own, and opens that effect's
// editor in a window of the panel's inside the host's parent window. The effect never processes
// audio and the panel never reaches the host's DSP instance, which may run in another process:
// - the host's control input values reach the panel's effect as the DSP adapter hands them to
//   its effect at a run: at the next idle, the ones that changed, once, in port order. Hosts send
//   a preset's or a session's values in an order of their own (by symbol, say), and kSync must
//   come before the LFO's multiple and rate it resets, on the panel as in the DSP;
// - the editor's automation becomes the host's port writes, its begin and end of an edit the
//   host's ui:touch grab and release (where the host offers ui:touch);
// - what an edit sets off in the effect besides its own parameter (kSync resets kLfoRateMultiple
//   and kLfoRate, kSens sets kAttack and kRelease) is written to those ports after it. The DSP
//   sets the same values by itself when it takes the edit, but without the writes the host's
//   ports would keep the old ones, and a session saved then would bring them back.
// Everything here runs on the host's user-interface thread.
#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>

#include "Ports.h"
#include "aeffectx.h"

struct _XDisplay;

namespace lv2ui {

using EntryFunction = AEffect* (*)(audioMasterCallback);

// How the panel reaches its host.
struct Host {
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Touch* touch = nullptr;  // null when the host offers no ui:touch
};

class Panel {
public:
    // The editor open in a window inside parent (an X11 window id) on $DISPLAY; null when the
    // entry gives no effect with an editor or the display cannot be reached.
    static std::unique_ptr<Panel> create(EntryFunction entry, unsigned long parent,
                                         const Host& host);
    ~Panel();  // closes the editor and the effect, then the panel's window
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The panel's window, the host's widget, of the editor's size.
    unsigned long window() const { return window_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // A control port's value from the host, for the next idle; other ports are not the panel's.
    void portEvent(uint32_t port, float value);
    // The host's values that changed, then the editor's idle: its window's events, the values
    // handed to it, its drawing.
    void idle();

private:
    explicit Panel(const Host& host) : host_(host) {}
    static intptr_t VSTCALLBACK hostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                             intptr_t value, void* ptr, float opt);
    void edited(int32_t parameter, float value);
    bool touch(int32_t parameter, bool grabbed);
    void takePortValues();
    void write(uint32_t port, float value);
    bool openWindow(unsigned long parent);
    void readWindowEvents();

    const Host host_;
    AEffect* effect_ = nullptr;
    bool editorOpen_ = false;
    // Each control input as the host holds it, as far as the panel knows (what the host sent or
    // the panel wrote last), and what the panel's effect took of it last, as the DSP adapter
    // keeps it. Both start with the values of the effect's creation, as the adapter's does.
    float port_[lv2ports::kNumPorts] = {};
    float taken_[lv2ports::kNumPorts] = {};

    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    bool windowGone_ = false;  // destroyed with the host's window
    int width_ = 0, height_ = 0;
};

}  // namespace lv2ui
