#include "Panel.h"

#include <X11/Xlib.h>

#include <cstring>
#include <new>

namespace lv2ui {

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

std::unique_ptr<Panel> Panel::create(EntryFunction entry, unsigned long parent, const Host& host) {
    if (!entry || !parent || !host.write) return nullptr;
    std::unique_ptr<Panel> panel(new (std::nothrow) Panel(host));
    if (!panel) return nullptr;
    // Until the structure's user field names the panel, the callback answers the version alone,
    // which is all that creating the effect asks.
    AEffect* effect = entry(&Panel::hostCallback);
    if (!effect) return nullptr;
    effect->user = panel.get();
    panel->effect_ = effect;  // closed by the panel from here on
    if (effect->magic != kEffectMagic || effect->numParams < kNumParams) return nullptr;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);

    ERect* rect = nullptr;
    if (!(effect->flags & effFlagsHasEditor) ||
        !effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f) || !rect)
        return nullptr;
    panel->width_ = rect->right - rect->left;
    panel->height_ = rect->bottom - rect->top;
    if (panel->width_ <= 0 || panel->height_ <= 0) return nullptr;

    for (uint32_t port = lv2ports::kFirstControl; port < lv2ports::kNumPorts; ++port) {
        const int32_t parameter = lv2ports::kPortParameter.of[port];
        if (lv2ports::isControlInput(parameter))
            panel->port_[port] = panel->taken_[port] = effect->getParameter(effect, parameter);
    }

    if (!panel->openWindow(parent)) return nullptr;
    void* window = reinterpret_cast<void*>(static_cast<uintptr_t>(panel->window_));
    panel->editorOpen_ = effect->dispatcher(effect, effEditOpen, 0, 0, window, 0.0f) != 0;
    if (!panel->editorOpen_) return nullptr;
    return panel;
}

// The editor makes its own window inside this one: the widget that the host places and sizes is
// one the panel knows, whatever the editor does inside it.
bool Panel::openWindow(unsigned long parent) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    attributes.event_mask = StructureNotifyMask;  // to see it destroyed with the host's window
    window_ = XCreateWindow(display_, parent, 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XMapWindow(display_, window_);
    XSync(display_, False);  // there before the editor makes its window inside it
    return window_ != 0;
}

Panel::~Panel() {
    if (effect_) {
        if (editorOpen_) effect_->dispatcher(effect_, effEditClose, 0, 0, nullptr, 0.0f);
        effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
    }
    if (!display_) return;
    if (window_) {
        // A host may destroy its window, and the panel's with it, before it cleans the UI up: a
        // second destroy would be an X error, which ends the host's process.
        XSync(display_, False);
        readWindowEvents();
        if (!windowGone_) XDestroyWindow(display_, window_);
    }
    XCloseDisplay(display_);
}

void Panel::readWindowEvents() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window_)
            windowGone_ = true;
    }
}

void Panel::idle() {
    readWindowEvents();  // the host's moves and sizes of the window: nothing to do but read them
    takePortValues();    // before the editor reads the pointer, which may edit one of them
    effect_->dispatcher(effect_, effEditIdle, 0, 0, nullptr, 0.0f);
}

void Panel::portEvent(uint32_t port, float value) {
    if (port < lv2ports::kNumPorts && lv2ports::isControlInput(lv2ports::kPortParameter.of[port]))
        port_[port] = value;
}

void Panel::takePortValues() {
    for (uint32_t port = lv2ports::kFirstControl; port < lv2ports::kNumPorts; ++port) {
        const int32_t parameter = lv2ports::kPortParameter.of[port];
        if (!lv2ports::isControlInput(parameter) || sameBits(port_[port], taken_[port])) continue;
        taken_[port] = port_[port];
        effect_->setParameter(effect_, parameter, port_[port]);
    }
}

intptr_t VSTCALLBACK Panel::hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t,
                                         void*, float opt) {
    if (opcode == audioMasterVersion) return 2400;
    Panel* panel = effect ? static_cast<Panel*>(effect->user) : nullptr;
    if (!panel) return 0;
    switch (opcode) {
        case audioMasterAutomate: panel->edited(index, opt); return 1;
        case audioMasterBeginEdit: return panel->touch(index, true);
        case audioMasterEndEdit: return panel->touch(index, false);
        default: return 0;  // no transport, no events: the panel's effect plays nothing
    }
}

void Panel::edited(int32_t parameter, float value) {
    if (!lv2ports::isControlInput(parameter)) return;
    const uint32_t edited = lv2ports::portOf(parameter);
    write(edited, value);
    // The effect has taken the edit with all it sets off; the ports still holding another value
    // follow, in port order, which is the order the DSP takes them in.
    for (uint32_t port = lv2ports::kFirstControl; port < lv2ports::kNumPorts; ++port) {
        const int32_t other = lv2ports::kPortParameter.of[port];
        if (port == edited || !lv2ports::isControlInput(other)) continue;
        const float now = effect_->getParameter(effect_, other);
        if (!sameBits(now, port_[port])) write(port, now);
    }
}

bool Panel::touch(int32_t parameter, bool grabbed) {
    if (!host_.touch || !lv2ports::isControlInput(parameter)) return false;
    host_.touch->touch(host_.touch->handle, lv2ports::portOf(parameter), grabbed);
    return true;
}

// The panel's effect holds the value already: the edit, or what the edit set off.
void Panel::write(uint32_t port, float value) {
    port_[port] = taken_[port] = value;
    host_.write(host_.controller, port, sizeof value, 0, &value);
}

}  // namespace lv2ui
