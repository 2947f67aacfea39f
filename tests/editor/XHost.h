// The host's side of X11 for the editor's tests: an Xvfb of the tests' own, and a connection
// that makes parent windows, looks at the windows inside them, reads their pixels and moves the
// real pointer and keys with the XTest extension.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EditorSupport.h"
#include "VirtualDisplay.h"
#include "VstHost.h"

struct _XDisplay;

namespace editor_test {

// An X11 window id. Xlib's own header stays out of the tests: its macros (None, Bool) clash with
// GoogleTest's.
using XWindow = unsigned long;

// Started by the first test that asks, on a display number it picks itself; DISPLAY points at it
// from then on. Shared by all tests of the process and stopped at its end.
class XServer {
public:
    static XServer& instance();
    bool ok() const { return display_.ok(); }
    const std::string& error() const { return display_.error(); }

private:
    XServer() = default;
    vsthost::VirtualDisplay display_;
};

class XHost {
public:
    XHost();  // on the tests' own server; ok() false when there is none
    ~XHost();
    XHost(const XHost&) = delete;
    XHost& operator=(const XHost&) = delete;

    bool ok() const { return display_ != nullptr; }

    // A mapped top-level window at x, y of the screen, as a host offers it to an editor.
    XWindow createParent(int x, int y, int width = 500, int height = 400);
    // The same with the screen's 32-bit visual (alpha in the top byte), as compositing hosts use;
    // 0 if the server has none.
    XWindow createArgbParent(int x, int y, int width = 500, int height = 400);
    static void* handle(XWindow w) { return reinterpret_cast<void*>(w); }
    // Unmaps the window and maps it again, so that everything in it must be repainted.
    void hideAndShow(XWindow w);
    void destroy(XWindow parent);

    std::vector<XWindow> children(XWindow parent);
    bool viewable(XWindow w);
    CRect geometry(XWindow w);  // in the parent's pixels
    int depth(XWindow w);
    // The window's pixels as the server holds them, 8 bits per colour.
    Picture grab(XWindow w);
    // The bits of the window's pixels that none of its colours use, or'ed over all pixels, and
    // and'ed: both all ones for an opaque picture in a 32-bit window.
    std::pair<unsigned long, unsigned long> otherBits(XWindow w);

    // The real pointer and keyboard, at a point of window w.
    void moveTo(XWindow w, const CPoint& where);
    void button(unsigned int button, bool press);
    void click(XWindow w, const CPoint& where, unsigned int button = 1);
    void key(unsigned long keysym, bool press);

private:
    _XDisplay* display_ = nullptr;
    std::vector<XWindow> parents_;
};

// Gives the plug-in's editor its idle calls until condition holds, for up to a few seconds: the
// X server delivers events and draws asynchronously.
bool idleUntil(vsthost::Plugin& plugin, const std::function<bool()>& condition);
bool idleUntil(const std::vector<vsthost::Plugin*>& plugins,
               const std::function<bool()>& condition);

}  // namespace editor_test
