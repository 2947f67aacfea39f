// The host's side of the window system for the editor scenarios of every format: its own
// connection and the parent window it offers a plug-in's editor.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Xlib last: its macros (None, Status, Bool) would break the headers above.
#include <X11/Xlib.h>

namespace torture {

class HostWindow {
public:
    explicit HostWindow(int width = 640, int height = 480) {
        XInitThreads();  // before any other Xlib call: the plug-in may use Xlib on its threads
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0,
                                      0, 0);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~HostWindow() {
        if (!display_) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool ok() const { return display_ != nullptr; }
    void* parent() const { return reinterpret_cast<void*>(window_); }

    // The windows inside the parent, as the server sees them now.
    int children() {
        XSync(display_, False);
        Window root = 0, parent = 0, *list = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, window_, &root, &parent, &list, &count)) return -1;
        if (list) XFree(list);
        return int(count);
    }

    // Waits up to a second for the count of child windows to satisfy the condition; while the
    // editor is open idle gives it what a host's user-interface thread gives meanwhile (VST 2's
    // idle calls, VST 3's run loop).
    template <typename Condition>
    bool waitFor(Condition condition, const std::function<void()>& idle = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            if (condition(children())) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            if (idle) idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

}  // namespace torture
