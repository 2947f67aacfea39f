#include "XClients.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <chrono>
#include <thread>

namespace lv2ui_test {

namespace {
Display* displayOf(void* d) { return static_cast<Display*>(d); }
}  // namespace

XClients::XClients() {
    Display* d = XOpenDisplay(nullptr);
    int event = 0, error = 0;
    if (d && !XResQueryExtension(d, &event, &error)) {
        XCloseDisplay(d);
        d = nullptr;
    }
    display_ = d;
}

XClients::~XClients() {
    if (display_) XCloseDisplay(displayOf(display_));
}

int XClients::count() {
    if (!display_) return -1;
    int n = 0;
    XResClient* clients = nullptr;
    if (!XResQueryClients(displayOf(display_), &n, &clients)) return -1;
    if (clients) XFree(clients);
    return n;
}

int XClients::settlesAt(int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int now = count();
    while (now != n && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        now = count();
    }
    return now;
}

}  // namespace lv2ui_test
