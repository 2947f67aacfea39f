// The frame's window on X11: a child of the host's window on a connection of its own, so that
// the editor needs nothing of the host's toolkit. The host's idle calls read its events; drawing
// puts the frame's offscreen image into it with XPutImage.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>

#include "Input.h"
#include "PlatformWindow.h"

namespace {

// Where each 8-bit colour channel goes in a TrueColor pixel, from the visual's mask.
struct Channel {
    int shift = 0;  // of the channel's top bit
    int bits = 0;

    explicit Channel(unsigned long mask) {
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        while (mask & 1) mask >>= 1, ++bits;
    }
    unsigned long place(unsigned char v) const {
        return bits >= 8 ? static_cast<unsigned long>(v) << (shift + bits - 8)
                         : static_cast<unsigned long>(v >> (8 - bits)) << shift;
    }
};

long buttonState(unsigned int state) {
    long buttons = 0;
    if (state & Button1Mask) buttons |= kLButton;
    if (state & Button2Mask) buttons |= kMButton;
    if (state & Button3Mask) buttons |= kRButton;
    if (state & ShiftMask) buttons |= kShift;
    if (state & ControlMask) buttons |= kControl;
    if (state & Mod1Mask) buttons |= kAlt;
    if (state & Mod4Mask) buttons |= kApple;
    return buttons;
}

unsigned char modifierKeys(unsigned int state) {
    unsigned char modifier = 0;
    if (state & ShiftMask) modifier |= MODIFIER_SHIFT;
    if (state & Mod1Mask) modifier |= MODIFIER_ALTERNATE;
    if (state & ControlMask) modifier |= MODIFIER_CONTROL;
    return modifier;
}

// The host's key code for an X key; 0 for keys the kit has no use for.
unsigned char virtualKey(KeySym sym) {
    switch (sym) {
        case XK_Left:
        case XK_KP_Left: return VKEY_LEFT;
        case XK_Up:
        case XK_KP_Up: return VKEY_UP;
        case XK_Right:
        case XK_KP_Right: return VKEY_RIGHT;
        case XK_Down:
        case XK_KP_Down: return VKEY_DOWN;
        default: return 0;
    }
}

class X11Window : public PlatformWindow {
public:
    X11Window(Display* display, Window parent, const CDrawContext& image, PlatformEventSink& sink)
        : display(display), image(image), sink(sink) {
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes{};
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                KeyPressMask | KeyReleaseMask | ExposureMask | StructureNotifyMask;
        attributes.background_pixel = BlackPixel(display, screen);
        // The parent's depth and visual, so that any parent will take the child.
        window = XCreateWindow(display, parent, 0, 0, image.getWidth(), image.getHeight(), 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWEventMask | CWBackPixel, &attributes);
        XWindowAttributes actual{};
        XGetWindowAttributes(display, window, &actual);
        gc = XCreateGC(display, window, 0, nullptr);
        if (actual.visual->c_class == TrueColor || actual.visual->c_class == DirectColor) {
            ximage = XCreateImage(display, actual.visual, actual.depth, ZPixmap, 0, nullptr,
                                  image.getWidth(), image.getHeight(), 32, 0);
            if (ximage) {
                ximage->data = static_cast<char*>(std::calloc(
                    static_cast<size_t>(ximage->bytes_per_line) * image.getHeight(), 1));
                red = Channel(actual.visual->red_mask);
                green = Channel(actual.visual->green_mask);
                blue = Channel(actual.visual->blue_mask);
                // A 32-bit visual of a compositing host has alpha in the remaining bits.
                if (actual.depth == 32)
                    opaque = 0xFFFFFFFFul & ~(actual.visual->red_mask | actual.visual->green_mask |
                                              actual.visual->blue_mask);
            }
        }
        XMapWindow(display, window);
        XFlush(display);
    }

    ~X11Window() override {
        if (ximage) XDestroyImage(ximage);  // frees its data too
        XFreeGC(display, gc);
        // A host may destroy its window, and ours with it, before it closes the editor; a
        // second destroy would be an X error, which ends the host's process.
        XSync(display, False);
        XEvent event;
        while (XCheckTypedWindowEvent(display, window, DestroyNotify, &event)) gone = true;
        if (!gone) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    void pollEvents() override {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
    }

    void show(const CDrawContext& source, const CRect& area) override {
        if (!ximage || gone || area.isEmpty()) return;
        convert(source, area);
        XPutImage(display, window, gc, ximage, area.left, area.top, area.left, area.top,
                  area.width(), area.height());
        XFlush(display);
    }

private:
    void handle(XEvent& event) {
        switch (event.type) {
            case Expose: {
                const XExposeEvent& e = event.xexpose;
                show(image, CRect(e.x, e.y, e.x + e.width, e.y + e.height));
                break;
            }
            case ButtonPress: {
                const XButtonEvent& e = event.xbutton;
                const CPoint where(e.x, e.y);
                const long held = buttonState(e.state) & kModifierKeys;
                switch (e.button) {
                    case Button1: sink.onMouseDown(where, held | kLButton); break;
                    case Button2: sink.onMouseDown(where, held | kMButton); break;
                    case Button3: sink.onMouseDown(where, held | kRButton); break;
                    case Button4: sink.onWheel(where, 1.0f, held); break;
                    case Button5: sink.onWheel(where, -1.0f, held); break;
                    default: break;
                }
                break;
            }
            case ButtonRelease:
                if (event.xbutton.button == Button1)
                    sink.onMouseUp(CPoint(event.xbutton.x, event.xbutton.y),
                                   buttonState(event.xbutton.state) & ~kLButton);
                break;
            case MotionNotify:
                sink.onMouseMoved(CPoint(event.xmotion.x, event.xmotion.y),
                                  buttonState(event.xmotion.state));
                break;
            case DestroyNotify:
                if (event.xdestroywindow.window == window) gone = true;
                break;
            case KeyPress:
            case KeyRelease: {
                const unsigned char virt = virtualKey(XLookupKeysym(&event.xkey, 0));
                if (!virt) break;
                VstKeyCode key{0, virt, modifierKeys(event.xkey.state)};
                if (event.type == KeyPress)
                    sink.onKeyDown(key);
                else
                    sink.onKeyUp(key);
                break;
            }
            default: break;
        }
    }

    // The area of the RGBA image as pixels of the window's visual.
    void convert(const CDrawContext& source, const CRect& area) {
        const bool direct = ximage->bits_per_pixel == 32 && ximage->byte_order == nativeOrder();
        for (long y = area.top; y < area.bottom; ++y) {
            const unsigned char* s = source.pixelAt(area.left, y);
            auto* row = reinterpret_cast<uint32_t*>(ximage->data + y * ximage->bytes_per_line);
            for (long x = area.left; x < area.right; ++x, s += 4) {
                const unsigned long pixel =
                    red.place(s[0]) | green.place(s[1]) | blue.place(s[2]) | opaque;
                if (direct)
                    row[x] = static_cast<uint32_t>(pixel);
                else
                    XPutPixel(ximage, x, y, pixel);
            }
        }
    }

    static int nativeOrder() {
        const uint16_t probe = 1;
        return *reinterpret_cast<const unsigned char*>(&probe) == 1 ? LSBFirst : MSBFirst;
    }

    Display* display;
    const CDrawContext& image;
    PlatformEventSink& sink;
    Window window = 0;
    GC gc = nullptr;
    XImage* ximage = nullptr;
    Channel red{0}, green{0}, blue{0};
    unsigned long opaque = 0;  // the alpha bits, all set
    bool gone = false;         // destroyed with the host's window
};

}  // namespace

std::unique_ptr<PlatformWindow> PlatformWindow::create(void* parent, const CDrawContext& image,
                                                       PlatformEventSink& sink) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    return std::make_unique<X11Window>(display, parentWindow, image, sink);
}
