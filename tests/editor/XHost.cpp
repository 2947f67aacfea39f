/*
 * Acts as the host of an editor window: it makes parent windows, reads back what appears inside
 * them and injects pointer and key input, over one Xlib connection per XHost. Requests that change
 * something are followed by XSync, so the server has processed them when the method returns. The
 * plug-in's reaction comes later, which is why callers wait for it with idleUntil. The parents_
 * list holds the windows this object still has to destroy: both create methods add to it and
 * destroy() takes out. Callers check ok() first, because the other methods use display_ without
 * testing it.
 */
#include "XHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace editor_test {

XServer& XServer::instance() {
    static XServer server;
    return server;
}

XHost::XHost() {
    if (!XServer::instance().ok()) return;
    // A null name makes Xlib read DISPLAY, so the server has to be started first; the instance()
    // call above does that.
    display_ = XOpenDisplay(nullptr);
}

XHost::~XHost() {
    if (!display_) return;
    for (Window w : parents_) XDestroyWindow(display_, w);
    XCloseDisplay(display_);
}

XWindow XHost::createParent(int x, int y, int width, int height) {
    const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, width, height,
                                         0, 0, WhitePixel(display_, 0));
    XMapWindow(display_, w);
    XSync(display_, False);
    parents_.push_back(w);
    return w;
}

XWindow XHost::createArgbParent(int x, int y, int width, int height) {
    XVisualInfo info{};
    if (!XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor, &info)) return 0;
    XSetWindowAttributes a{};
    // A window whose visual differs from its parent's can't inherit colormap or border from it:
    // without its own colormap and border pixel the server answers BadMatch.
    a.colormap = XCreateColormap(display_, DefaultRootWindow(display_), info.visual, AllocNone);
    a.border_pixel = 0;
    a.background_pixel = 0;
    const Window w =
        XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, 32,
                      InputOutput, info.visual, CWColormap | CWBorderPixel | CWBackPixel, &a);
    XMapWindow(display_, w);
    XSync(display_, False);
    parents_.push_back(w);
    return w;
}

std::vector<XWindow> XHost::children(XWindow parent) {
    XSync(display_, False);
    Window root = 0, up = 0, *list = nullptr;
    unsigned count = 0;
    std::vector<XWindow> out;
    // Xlib allocates the list, so it is copied out and freed; with no children it stays null and
    // the result is empty.
    if (XQueryTree(display_, parent, &root, &up, &list, &count)) out.assign(list, list + count);
    if (list) XFree(list);
    return out;
}

namespace {

XWindowAttributes attributesOf(Display* display, Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    return a;
}

}  // namespace

bool XHost::viewable(XWindow w) { return attributesOf(display_, w).map_state == IsViewable; }

CRect XHost::geometry(XWindow w) {
    const XWindowAttributes a = attributesOf(display_, w);
    return {a.x, a.y, a.x + a.width, a.y + a.height};
}

int XHost::depth(XWindow w) { return attributesOf(display_, w).depth; }

void XHost::hideAndShow(XWindow w) {
    XUnmapWindow(display_, w);
    XMapWindow(display_, w);
    XSync(display_, False);
}

void XHost::destroy(XWindow parent) {
    XDestroyWindow(display_, parent);
    XSync(display_, False);
    // Forgets the window, or the destructor would destroy it a second time and raise a BadWindow
    // error.
    parents_.erase(std::remove(parents_.begin(), parents_.end(), parent), parents_.end());
}

Picture XHost::grab(XWindow w) {
    const XWindowAttributes a = attributesOf(display_, w);
    Picture p;
    XImage* image = XGetImage(display_, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return p;
    // Shifts the mask down to bit 0, then scales the channel to 0..255. Mask 0xFF0000 gives shift
    // 16 and leaves the value as it is; a five-bit mask (31) turns 31 into 255 and 16 into 131.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        return static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / mask);
    };
    p.width = a.width;
    p.height = a.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            p.rgb.push_back(channel(pixel, a.visual->red_mask));
            p.rgb.push_back(channel(pixel, a.visual->green_mask));
            p.rgb.push_back(channel(pixel, a.visual->blue_mask));
        }
    XDestroyImage(image);
    return p;
}

std::pair<unsigned long, unsigned long> XHost::otherBits(XWindow w) {
    const XWindowAttributes a = attributesOf(display_, w);
    const unsigned long colours = a.visual->red_mask | a.visual->green_mask | a.visual->blue_mask;
    // At depth 24 with 8-bit colours this is 0xFFFFFF without the colour bits, so 0. At depth 32
    // the 0 - 1 wraps to all ones, which avoids a shift by 32 where unsigned long has only 32
    // bits.
    const unsigned long others = ((a.depth >= 32 ? 0ul : 1ul << a.depth) - 1) & ~colours;
    // The and-ed value starts with every candidate bit set, since starting from 0 it could only
    // stay 0.
    unsigned long any = 0, all = others;
    XImage* image = XGetImage(display_, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return {0, 0};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y) & others;
            any |= pixel;
            all &= pixel;
        }
    XDestroyImage(image);
    return {any, all};
}

void XHost::moveTo(XWindow w, const CPoint& where) {
    int x = 0, y = 0;
    Window child = 0;
    // XTest moves the pointer in screen coordinates, so the point in w is first translated to the
    // root window.
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), int(where.x), int(where.y), &x,
                          &y, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void XHost::button(unsigned int b, bool press) {
    XTestFakeButtonEvent(display_, b, press, CurrentTime);
    XSync(display_, False);
}

void XHost::click(XWindow w, const CPoint& where, unsigned int b) {
    moveTo(w, where);
    button(b, true);
    button(b, false);
}

void XHost::key(unsigned long keysym, bool press) {
    // XTest presses physical keys, so the keysym becomes a keycode; a shifted key needs Shift held
    // by a separate call.
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), press, CurrentTime);
    XSync(display_, False);
}

bool idleUntil(const std::vector<vsthost::Plugin*>& plugins,
               const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        // Every plug-in is idled in each round before the condition is tested, so the condition is
        // checked at least once, and once more after the last sleep even if the deadline has
        // passed by then.
        for (vsthost::Plugin* p : plugins) p->idleEditor();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool idleUntil(vsthost::Plugin& plugin, const std::function<bool()>& condition) {
    return idleUntil(std::vector<vsthost::Plugin*>{&plugin}, condition);
}

}  // namespace editor_test
