// The frame's window on Windows: a child of the host's window, of a window class of this module's
// own. The host's message loop runs the window procedure, which paints and queues the user's
// input; the frame's idle takes the queue through pollEvents, so input reaches the frame at the
// same point as on X11. Drawing puts the frame's offscreen image into the window as a 32-bit
// top-down DIB.
#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "Input.h"
#include "Module.h"
#include "PlatformWindow.h"

namespace {

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The class exists while any window of it does. Its name carries the module handle, so that two
// plug-ins built from this kit, or two copies of one, never share a window procedure.
std::mutex classMutex;
int classUsers = 0;
char className[48];

const char* acquireClass() {
    std::lock_guard<std::mutex> lock(classMutex);
    if (classUsers == 0) {
        std::snprintf(className, sizeof className, "KitFrame%p", static_cast<void*>(kitModule()));
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = windowProc;  // no CS_DBLCLKS: a double click is two clicks
        windowClass.hInstance = kitModule();
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = className;
        if (!RegisterClassExA(&windowClass)) return nullptr;
    }
    ++classUsers;
    return className;
}

void releaseClass() {
    std::lock_guard<std::mutex> lock(classMutex);
    if (--classUsers == 0) UnregisterClassA(className, kitModule());
}

long modifierButtons() {
    long buttons = 0;
    if (GetKeyState(VK_SHIFT) < 0) buttons |= kShift;
    if (GetKeyState(VK_CONTROL) < 0) buttons |= kControl;
    if (GetKeyState(VK_MENU) < 0) buttons |= kAlt;
    if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) buttons |= kApple;
    return buttons;
}

// The mouse buttons of a mouse message's key flags, and the modifier keys held.
long buttonState(WPARAM keys) {
    long buttons = modifierButtons();
    if (keys & MK_LBUTTON) buttons |= kLButton;
    if (keys & MK_MBUTTON) buttons |= kMButton;
    if (keys & MK_RBUTTON) buttons |= kRButton;
    return buttons;
}

unsigned char modifierKeys() {
    unsigned char modifier = 0;
    if (GetKeyState(VK_SHIFT) < 0) modifier |= MODIFIER_SHIFT;
    if (GetKeyState(VK_MENU) < 0) modifier |= MODIFIER_ALTERNATE;
    if (GetKeyState(VK_CONTROL) < 0) modifier |= MODIFIER_CONTROL;
    return modifier;
}

// The host's key code for a Windows virtual key; 0 for keys the kit has no use for.
unsigned char virtualKey(WPARAM key) {
    switch (key) {
        case VK_LEFT: return VKEY_LEFT;
        case VK_UP: return VKEY_UP;
        case VK_RIGHT: return VKEY_RIGHT;
        case VK_DOWN: return VKEY_DOWN;
        default: return 0;
    }
}

CPoint clientPoint(LPARAM lParam) { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

struct InputEvent {
    enum Kind { mouseDown, mouseMoved, mouseUp, wheel, keyDown, keyUp } kind;
    CPoint where;
    long buttons = 0;
    float distance = 0.0f;
    VstKeyCode key{};
};

class Win32Window : public PlatformWindow {
public:
    Win32Window(const CDrawContext& image, PlatformEventSink& sink)
        : image(image),
          sink(sink),
          bgra(static_cast<size_t>(image.getWidth()) * image.getHeight() * 4),
          windowClass(acquireClass()) {}

    ~Win32Window() override {
        // Gone already when the host destroyed its window first (see WM_NCDESTROY).
        if (window) DestroyWindow(window);
        if (windowClass) releaseClass();
    }

    bool open(HWND parent) {
        if (!windowClass) return false;
        CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                        image.getWidth(), image.getHeight(), parent, nullptr, kitModule(), this);
        return window != nullptr;  // set by WM_NCCREATE
    }

    void pollEvents() override {
        std::vector<InputEvent> events;
        events.swap(queue);
        for (InputEvent& e : events) {
            switch (e.kind) {
                case InputEvent::mouseDown: sink.onMouseDown(e.where, e.buttons); break;
                case InputEvent::mouseMoved: sink.onMouseMoved(e.where, e.buttons); break;
                case InputEvent::mouseUp: sink.onMouseUp(e.where, e.buttons); break;
                case InputEvent::wheel: sink.onWheel(e.where, e.distance, e.buttons); break;
                case InputEvent::keyDown: sink.onKeyDown(e.key); break;
                case InputEvent::keyUp: sink.onKeyUp(e.key); break;
            }
        }
    }

    void show(const CDrawContext& source, const CRect& area) override {
        if (!window || area.isEmpty()) return;
        if (HDC dc = GetDC(window)) {
            paint(dc, source, area);
            ReleaseDC(window, dc);
        }
    }

    // The window procedure's part; false leaves the message to the default procedure.
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        *result = 0;
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                if (HDC dc = BeginPaint(window, &ps)) {
                    paint(dc, image,
                          CRect(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right,
                                ps.rcPaint.bottom));
                    EndPaint(window, &ps);
                }
                return true;
            }
            case WM_PRINTCLIENT:  // PrintWindow, for hosts that take a picture of the editor
                paint(reinterpret_cast<HDC>(wParam), image, image.bounds());
                return true;
            case WM_ERASEBKGND:  // the image covers the whole window
                *result = 1;
                return true;
            case WM_GETDLGCODE:  // a host's dialog would take the arrow keys otherwise
                *result = DLGC_WANTARROWS;
                return true;

            case WM_LBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_RBUTTONDOWN: {
                // Keys go to the control clicked last, so a click takes the keyboard focus.
                if (GetFocus() != window) SetFocus(window);
                const long pressed = message == WM_LBUTTONDOWN   ? kLButton
                                     : message == WM_MBUTTONDOWN ? kMButton
                                                                 : kRButton;
                if (pressed == kLButton) {
                    dragging = true;  // the pointer stays ours until the button comes up
                    SetCapture(window);
                }
                last = clientPoint(lParam);
                queue.push_back({InputEvent::mouseDown, last, modifierButtons() | pressed});
                return true;
            }
            case WM_LBUTTONUP:
                last = clientPoint(lParam);
                queue.push_back({InputEvent::mouseUp, last, buttonState(wParam) & ~kLButton});
                if (dragging) {
                    dragging = false;
                    ReleaseCapture();
                }
                return true;
            case WM_CAPTURECHANGED:
                // Taken away during a drag (another window, a system dialog): the drag ends here.
                if (dragging) {
                    dragging = false;
                    queue.push_back({InputEvent::mouseUp, last, modifierButtons()});
                }
                return true;
            case WM_MOUSEMOVE: {
                last = clientPoint(lParam);
                const long buttons = buttonState(wParam);
                // Only the latest of a run of moves matters.
                if (!queue.empty() && queue.back().kind == InputEvent::mouseMoved &&
                    queue.back().buttons == buttons)
                    queue.back().where = last;
                else
                    queue.push_back({InputEvent::mouseMoved, last, buttons});
                return true;
            }
            case WM_MOUSEWHEEL: {
                POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // on the screen
                ScreenToClient(window, &p);
                const CPoint where(p.x, p.y);
                // Outside the window the default procedure hands it on to the host's.
                if (!image.bounds().pointInside(where)) return false;
                InputEvent e{InputEvent::wheel, where, modifierButtons()};
                e.distance = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
                queue.push_back(e);
                return true;
            }
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYDOWN:  // with Alt held
            case WM_SYSKEYUP: {
                const unsigned char virt = virtualKey(wParam);
                if (!virt) return false;
                const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
                InputEvent e{down ? InputEvent::keyDown : InputEvent::keyUp, CPoint()};
                e.key = VstKeyCode{0, virt, modifierKeys()};
                queue.push_back(e);
                return true;
            }

            case WM_NCDESTROY:
                SetWindowLongPtrA(window, GWLP_USERDATA, 0);
                window = nullptr;
                return false;
            default: return false;
        }
    }

private:
    friend LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);  // sets window on creation

    // The area of the RGBA image, as BGRA rows of the whole image's width, into the window.
    void paint(HDC dc, const CDrawContext& source, const CRect& requested) {
        const CRect area = requested.intersection(source.bounds());
        if (area.isEmpty()) return;
        const long width = source.getWidth();
        for (long y = area.top; y < area.bottom; ++y) {
            const unsigned char* s = source.pixelAt(area.left, y);
            unsigned char* d = &bgra[(static_cast<size_t>(y) * width + area.left) * 4];
            for (long x = area.left; x < area.right; ++x, s += 4, d += 4) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = 255;
            }
        }
        // A DIB of exactly the area's rows, so that its first row is the area's top whichever
        // way up the system counts source rows.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -area.height();  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, area.left, area.top, area.width(), area.height(), area.left, 0, 0,
                          area.height(), &bgra[static_cast<size_t>(area.top) * width * 4], &info,
                          DIB_RGB_COLORS);
    }

    const CDrawContext& image;
    PlatformEventSink& sink;
    std::vector<unsigned char> bgra;  // the image as the window takes it
    const char* windowClass;          // null when it could not be registered
    HWND window = nullptr;            // null again once destroyed
    std::vector<InputEvent> queue;    // input since the last pollEvents
    CPoint last;                      // where the pointer was last seen
    bool dragging = false;            // the left button is down and the pointer captured
};

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32Window*>(
            reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->window = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    LRESULT result = 0;
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && self->handle(message, wParam, lParam, &result)) return result;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<PlatformWindow> PlatformWindow::create(void* parent, const CDrawContext& image,
                                                       PlatformEventSink& sink) {
    auto window = std::make_unique<Win32Window>(image, sink);
    if (!window->open(static_cast<HWND>(parent))) return nullptr;
    return window;
}
