// The editor's window on X11: a child of the host's window on a connection of its own ($DISPLAY),
// so that the editor needs nothing of the host's toolkit.
#include <X11/Xlib.h>

#include <cstdint>

#include "EditorWindow.h"

namespace adapter {

namespace {

class X11EditorWindow : public EditorWindow {
public:
    X11EditorWindow(Display* display, Window parent, int width, int height) : display_(display) {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
        attributes.event_mask = StructureNotifyMask;  // to see it destroyed with the host's window
        window_ = XCreateWindow(display_, parent, 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        XMapWindow(display_, window_);
        XSync(display_, False);  // there before the editor makes its window inside it
    }

    ~X11EditorWindow() override {
        if (window_) {
            // A host may destroy its window, and this one with it, before it closes the editor: a
            // second destroy would be an X error, which ends the host's process.
            XSync(display_, False);
            readEvents();
            if (!gone_) XDestroyWindow(display_, window_);
        }
        XCloseDisplay(display_);
    }

    bool ok() const { return window_ != 0; }
    void* handle() const override {
        return reinterpret_cast<void*>(static_cast<uintptr_t>(window_));
    }
    int connection() const override { return ConnectionNumber(display_); }

    void readEvents() override {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window_) gone_ = true;
        }
    }

private:
    Display* const display_;
    Window window_ = 0;
    bool gone_ = false;  // destroyed with the host's window
};

}  // namespace

std::unique_ptr<EditorWindow> EditorWindow::create(void* parent, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    auto window = std::make_unique<X11EditorWindow>(display, parentWindow, width, height);
    if (!window->ok()) return nullptr;
    return window;
}

}  // namespace adapter
