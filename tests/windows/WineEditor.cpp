// The editor's window in the Windows DLL, under wine on a display: a host's top-level window, the
// editor opened into it, its child window found and read back pixel by pixel, the user's mouse
// and keys posted to it as the system delivers them, each followed by the host's message loop
// and its editor idle; then closing, reopening, and a host that destroys its window first. With
// a VST 3 bundle, its view attached to such a window through our host library, whose message
// loop gives it its idle: read back as the DLL's editor is, a click, and the window gone with it.
//
//   brakvane_wine_editor brakvane.dll [brakvane.vst3]
//
// One line per check, then "N passed, M failed"; the exit status is non-zero on any failure.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Checks.h"
#include "MyVstLayout.h"
#include "ParameterTable.h"
#include "Png.h"
#include "Vst3Plugin.h"
#include "VstHost.h"

namespace {

constexpr int kWidth = layout::kPanelImage.width, kHeight = layout::kPanelImage.height();

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::string str(const Rgb& c) {
    std::ostringstream out;
    out << "(" << c.r << "," << c.g << "," << c.b << ")";
    return out.str();
}

// A window's client area as it stands: read back from the screen through its device context,
// or drawn by the window itself for PrintWindow.
class Picture {
public:
    enum Source { screen, printed };

    Picture(HWND window, Source source) {
        HDC windowDc = GetDC(window);
        HDC memory = CreateCompatibleDC(windowDc);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, dib);
        if (source == screen)
            ok = BitBlt(memory, 0, 0, kWidth, kHeight, windowDc, 0, 0, SRCCOPY);
        else
            ok = PrintWindow(window, memory, PW_CLIENTONLY);
        GdiFlush();
        if (ok && bits) {
            const auto* p = static_cast<const uint32_t*>(bits);
            pixels.assign(p, p + kWidth * kHeight);
        }
        SelectObject(memory, old);
        DeleteObject(dib);
        DeleteDC(memory);
        ReleaseDC(window, windowDc);
    }

    bool valid() const { return ok && !pixels.empty(); }
    Rgb at(int x, int y) const {
        const uint32_t p = pixels[y * kWidth + x];
        return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                static_cast<int>(p & 255)};
    }
    bool operator==(const Picture& o) const { return pixels == o.pixels; }

private:
    bool ok = false;
    std::vector<uint32_t> pixels;  // BGRX
};

// The panel picture as the DLL carries it: its BITMAP resource's DIB, 24 bits per pixel.
class Panel {
public:
    explicit Panel(HMODULE module) {
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(layout::kPanelImage.id), RT_BITMAP);
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        header = loaded ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
    }
    bool valid() const {
        return header && header->biWidth == kWidth && std::abs(header->biHeight) == kHeight &&
               header->biBitCount == 24;
    }
    Rgb at(int x, int y) const {
        const auto* bits =
            reinterpret_cast<const unsigned char*>(header) + header->biSize + header->biClrUsed * 4;
        const int stride = (kWidth * 3 + 3) & ~3;
        const int row = header->biHeight > 0 ? kHeight - 1 - y : y;  // bottom-up unless negative
        const unsigned char* p = bits + row * stride + x * 3;
        return {p[2], p[1], p[0]};
    }

private:
    const BITMAPINFOHEADER* header = nullptr;
};

// The button image (a PNG resource): the upper half off, the lower half on.
struct ButtonImage {
    std::vector<unsigned char> rgba;
    png_uint_32 width = 0, height = 0;

    explicit ButtonImage(HMODULE module) {
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(layout::kButtonImage.id), "PNG");
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        const void* data = loaded ? LockResource(loaded) : nullptr;
        std::string error;
        if (!data ||
            !decodePng(data, SizeofResource(module, found), &rgba, &width, &height, &error))
            rgba.clear();
    }
    bool valid() const {
        return width == png_uint_32(layout::kButtonImage.width) &&
               height == png_uint_32(layout::kButtonImage.height());
    }
    const unsigned char* at(int x, int y) const { return &rgba[(y * width + x) * 4]; }
};

// The window's pixels in the panel's margins, where no control lies: above y 47, below y 294,
// left of x 35 and right of x 400. Empty when they all equal the panel picture's.
std::string marginsDiffer(const Picture& picture, const Panel& panel) {
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (y >= 47 && y < 294 && x >= 35 && x < 400) continue;
            if (picture.at(x, y) == panel.at(x, y)) continue;
            if (wrong++ == 0)
                first = "first at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                        str(picture.at(x, y)) + " instead of " + str(panel.at(x, y));
        }
    return wrong ? std::to_string(wrong) + " pixels differ, " + first : "";
}

// The Sync button's pixels against one frame of the button image, where the image is opaque and
// so drawn exactly. Empty when they agree.
std::string syncButtonDiffers(const Picture& picture, const ButtonImage& button, bool lit) {
    const layout::Rect& sync = layout::kControls[layout::rowOf(kSync)].rect;
    const int size = layout::kButtonImage.frameHeight;
    int wrong = 0, compared = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const unsigned char* s = button.at(x, y + (lit ? size : 0));
            if (s[3] != 255) continue;
            ++compared;
            if (!(picture.at(sync.left + x, sync.top + y) == Rgb{s[0], s[1], s[2]})) ++wrong;
        }
    if (compared < 200) return "only " + std::to_string(compared) + " opaque pixels";
    return wrong ? std::to_string(wrong) + " of " + std::to_string(compared) + " pixels differ"
                 : "";
}

void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// What a host does between the user's input and the next frame: runs its message loop, then
// the editor's idle.
void hostTurn(vsthost::Plugin& p) {
    pump();
    p.idleEditor();
    pump();
}

LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

HWND createHostWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "BrakvaneTestHost";
    RegisterClassA(&windowClass);
    RECT frame{0, 0, kWidth + 40, kHeight + 40};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host =
        CreateWindowExA(0, "BrakvaneTestHost", "host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 50,
                        50, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                        GetModuleHandleA(nullptr), nullptr);
    if (host) {
        ShowWindow(host, SW_SHOW);
        UpdateWindow(host);
        pump();
    }
    return host;
}

bool approx(float got, float want) { return std::fabs(got - want) < 1e-4f; }

std::string values(const std::vector<vsthost::HostMessage>& messages) {
    std::ostringstream out;
    for (const auto& m : messages) out << m.opcode << ":" << m.index << "=" << m.value << " ";
    return out.str();
}

int countMessages(const std::vector<vsthost::HostMessage>& messages, int32_t opcode,
                  int32_t index) {
    int n = 0;
    for (const auto& m : messages) n += m.opcode == opcode && m.index == index;
    return n;
}

// The editor's window inside the host's: where, how large, of the DLL's own class. opened names
// what opened it.
HWND editorWindow(Checks& c, HWND host, HMODULE module, const std::string& opened = "effEditOpen") {
    HWND child = FindWindowExA(host, nullptr, nullptr, nullptr);
    if (!c.check(child != nullptr, opened + " made a child window in the host's window"))
        return nullptr;
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    c.check(GetParent(child) == host && (style & WS_CHILD) && (style & WS_VISIBLE),
            "it is a visible child of the host's window");
    RECT client{};
    GetClientRect(child, &client);
    POINT origin{0, 0}, hostOrigin{0, 0};
    ClientToScreen(child, &origin);
    ClientToScreen(host, &hostOrigin);
    c.check(client.right == kWidth && client.bottom == kHeight && origin.x == hostOrigin.x &&
                origin.y == hostOrigin.y,
            "it is the panel's size at the host window's top left corner",
            std::to_string(client.right) + " x " + std::to_string(client.bottom));
    c.check(reinterpret_cast<HMODULE>(GetClassLongPtrA(child, GCLP_HMODULE)) == module,
            "its window class is the DLL's own");
    return child;
}

void editor(Checks& c, vsthost::Plugin& p, HWND host, HMODULE module) {
    const Panel panel(module);
    const ButtonImage button(module);
    c.check(panel.valid() && button.valid(), "the panel picture and the button image from the DLL");
    if (!panel.valid() || !button.valid()) return;

    // Known values to start from; the Sync switch off.
    p.setParameter(kSync, 0.0f);
    p.setParameter(kFreq, 0.5f);
    p.setParameter(kQ, 0.5f);
    p.setParameter(kMix, 0.1f);
    p.clearMessages();

    if (!c.check(p.openEditor(host), "effEditOpen with the host's window")) return;
    HWND child = editorWindow(c, host, module);
    if (!child) return;
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    hostTurn(p);

    {
        const Picture shown(child, Picture::screen);
        if (!c.check(shown.valid(), "the window's pixels read back")) return;
        c.equal("navy border at (1,1)", str(shown.at(1, 1)), str({24, 31, 71}));
        const Rgb upperLeft = shown.at(10, 160), lowerRight = shown.at(410, 300);
        c.check(upperLeft.r == 255 && upperLeft.b == 0 && lowerRight.r == 255 &&
                    lowerRight.b == 0 && upperLeft.g > lowerRight.g && lowerRight.g >= 150,
                "the field shades from yellow at the left to orange at the lower right",
                str(upperLeft) + " " + str(lowerRight));
        const std::string margins = marginsDiffer(shown, panel);
        c.check(margins.empty(), "the margins show the panel picture exactly, the right way up",
                margins);
        const std::string off = syncButtonDiffers(shown, button, false);
        c.check(off.empty(), "the Sync button shows its grey key while off", off);
        c.check(shown == Picture(child, Picture::printed),
                "PrintWindow gives the same picture as the screen");
    }

    // A click on the Sync button: the host hears of one change of parameter 7 to on.
    PostMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, at(310, 150));
    PostMessageA(child, WM_LBUTTONUP, 0, at(310, 150));
    hostTurn(p);
    auto messages = p.messages();
    const vsthost::HostMessage want[3] = {{audioMasterBeginEdit, kSync, 0.0f},
                                          {audioMasterAutomate, kSync, 1.0f},
                                          {audioMasterEndEdit, kSync, 0.0f}};
    bool oneGesture = messages.size() == 3;
    for (size_t i = 0; oneGesture && i < 3; ++i)
        oneGesture = messages[i].opcode == want[i].opcode && messages[i].index == want[i].index &&
                     messages[i].value == want[i].value;
    c.check(oneGesture && approx(p.getParameter(kSync), 1.0f),
            "a click on Sync: begin edit, one automation of parameter 7 to 1, end edit",
            values(messages));
    {
        const Picture shown(child, Picture::screen);
        const std::string lit = syncButtonDiffers(shown, button, true);
        const Rgb centre = shown.at(310, 150);
        c.check(
            lit.empty() && centre.r > 200 && centre.r - centre.g > 80 && centre.r - centre.b > 80,
            "the Sync button shows its red lamp after the click", lit + " " + str(centre));
        c.equal("the border is untouched", str(shown.at(1, 1)), str({24, 31, 71}));
    }

    // A drag on the Freq knob, 80 pixels up, the last 30 of them above the window: the pointer
    // stays the window's until the button comes up, and the knob follows it all the way.
    p.clearMessages();
    PostMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, at(59, 78));
    pump();
    c.check(GetCapture() == child, "the button down captures the mouse");
    c.check(GetFocus() == child, "the click takes the keyboard focus");
    PostMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, at(59, 28));
    hostTurn(p);
    c.check(approx(p.getParameter(kFreq), 0.75f), "50 pixels up: Freq 0.5 to 0.75",
            std::to_string(p.getParameter(kFreq)));
    PostMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, at(59, -2));
    PostMessageA(child, WM_LBUTTONUP, 0, at(59, -2));
    hostTurn(p);
    c.check(GetCapture() != child, "the button up releases the mouse");
    messages = p.messages();
    c.check(approx(p.getParameter(kFreq), 0.9f) && messages.size() >= 3 &&
                messages.front().opcode == audioMasterBeginEdit &&
                messages.back().opcode == audioMasterEndEdit &&
                countMessages(messages, audioMasterAutomate, kFreq) + 2 ==
                    static_cast<int>(messages.size()),
            "80 pixels up, beyond the window: Freq 0.9, one gesture of automations",
            std::to_string(p.getParameter(kFreq)) + " " + values(messages));

    // The keyboard goes to the control clicked last: the Freq knob.
    PostMessageA(child, WM_KEYDOWN, VK_DOWN, 1);
    PostMessageA(child, WM_KEYUP, VK_DOWN, 1 | (3u << 30));
    hostTurn(p);
    c.check(approx(p.getParameter(kFreq), 0.8f), "the down arrow: Freq one step down to 0.8",
            std::to_string(p.getParameter(kFreq)));
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
    PostMessageA(child, WM_KEYDOWN, VK_UP, 1);
    hostTurn(p);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0;
    SetKeyboardState(keys);
    c.check(approx(p.getParameter(kFreq), 0.81f), "Shift and the up arrow: a fine step to 0.81",
            std::to_string(p.getParameter(kFreq)));

    // The wheel, in screen coordinates: two notches up over the Q knob.
    POINT q{124, 78};
    ClientToScreen(child, &q);
    PostMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), MAKELPARAM(q.x, q.y));
    hostTurn(p);
    c.check(approx(p.getParameter(kQ), 0.7f), "two wheel notches over Q: 0.5 to 0.7",
            std::to_string(p.getParameter(kQ)));

    // A drag through the system's own input: the pointer leaves the window to the right, where
    // only the capture still brings its moves and the button's release to the editor.
    p.clearMessages();
    POINT mix{281, 269};
    ClientToScreen(child, &mix);
    SetCursorPos(mix.x, mix.y);
    hostTurn(p);
    INPUT press{};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &press, sizeof press);
    hostTurn(p);
    SetCursorPos(mix.x + 20, mix.y);
    hostTurn(p);
    SetCursorPos(mix.x + 150, mix.y);  // 9 pixels beyond the window's right edge
    hostTurn(p);
    INPUT release = press;
    release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &release, sizeof release);
    hostTurn(p);
    messages = p.messages();
    c.check(approx(p.getParameter(kMix), 0.85f) && !messages.empty() &&
                messages.back().opcode == audioMasterEndEdit && messages.back().index == kMix,
            "a real drag 150 pixels right, ending outside the window: Mix 0.1 to 0.85, edit ended",
            std::to_string(p.getParameter(kMix)) + " " + values(messages));

    // Painted over, the window asks to be repainted and shows the frame's image again.
    if (HDC dc = GetDC(child)) {
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(child, dc);
    }
    c.equal("painted over: white at (1,1)", str(Picture(child, Picture::screen).at(1, 1)),
            str({255, 255, 255}));
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
    {
        const Picture shown(child, Picture::screen);
        const std::string margins = marginsDiffer(shown, panel);
        const std::string lit = syncButtonDiffers(shown, button, true);
        c.check(margins.empty() && lit.empty(), "WM_PAINT puts the panel and the lit Sync back",
                margins + " " + lit);
    }

    p.closeEditor();
    c.check(!IsWindow(child) && !FindWindowExA(host, nullptr, nullptr, nullptr),
            "effEditClose destroys the child window");
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    c.check(!GetClassInfoExA(module, className, &info),
            "with the last window the window class is gone", className);

    // Opened again: a new window of a class registered anew.
    c.check(p.openEditor(host), "effEditOpen a second time");
    child = FindWindowExA(host, nullptr, nullptr, nullptr);
    hostTurn(p);
    if (c.check(child != nullptr, "a child window again")) {
        const Picture shown(child, Picture::screen);
        c.check(shown.valid() && marginsDiffer(shown, panel).empty() &&
                    syncButtonDiffers(shown, button, true).empty(),
                "it shows the panel with Sync on");
    }
    p.closeEditor();
    c.check(child && !IsWindow(child), "closed again, the window is gone");
}

// A host may destroy its window, and the editor's with it, before it closes the editor.
void hostWindowFirst(Checks& c, vsthost::Plugin& p, HMODULE module) {
    HWND host = createHostWindow();
    if (!c.check(host && p.openEditor(host), "the editor opened in a second host window")) return;
    HWND child = FindWindowExA(host, nullptr, nullptr, nullptr);
    char className[64] = {};
    if (child) GetClassNameA(child, className, sizeof className);
    hostTurn(p);
    DestroyWindow(host);
    pump();
    c.check(child && !IsWindow(child), "destroying the host's window destroys the editor's");
    p.idleEditor();
    p.closeEditor();
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    c.check(className[0] && !GetClassInfoExA(module, className, &info),
            "idle and effEditClose after that: the window class is gone", className);
}

// The host's loop turned until done() holds, the view's timer among its messages; false if it
// never does.
template <typename Done>
bool turnUntil(vst3host::Plugin& p, Done done) {
    for (int turns = 0; turns < 500; ++turns) {
        if (done()) return true;
        p.runLoop().runOnce(10);
    }
    return done();
}

bool isSync(const vst3host::HostCall& call, vst3host::HostCall::Kind kind) {
    return call.kind == kind && call.id == static_cast<uint32_t>(kSync);
}

// The VST 3 view in a host's window: drawn as the DLL's editor draws, once the host's loop has
// turned; a click on Sync is one edit of the host's, and the lit key shows; removed, its window
// goes.
void vst3Editor(Checks& c, const std::string& bundle) {
    std::string error;
    auto p = vst3host::Plugin::load(bundle, &error);
    if (!c.check(p != nullptr, "VST 3: load " + bundle, error)) return;
    const HMODULE module = GetModuleHandleA(p->module().path().c_str());
    const Panel panel(module);
    const ButtonImage button(module);
    c.check(panel.valid() && button.valid(),
            "VST 3: the panel picture and the button image from the module");
    HWND host = createHostWindow();
    if (!c.check(host != nullptr, "VST 3: a top-level host window on the display")) return;
    if (!panel.valid() || !button.valid()) return;

    p->setParameter(kSync, 0.0);
    if (!c.check(p->openEditor(host, &error), "VST 3: the view attached to the host's HWND", error))
        return;
    HWND child = editorWindow(c, host, module, "the VST 3 view");
    if (!child) return;
    auto shows = [&](bool lit) {
        const Picture shown(child, Picture::screen);
        return shown.valid() && marginsDiffer(shown, panel).empty() &&
               syncButtonDiffers(shown, button, lit).empty();
    };
    const bool drawn = turnUntil(*p, [&] { return shows(false); });
    {
        const Picture shown(child, Picture::screen);
        c.check(drawn, "VST 3: the margins show the panel picture exactly, Sync its grey key",
                shown.valid()
                    ? marginsDiffer(shown, panel) + " " + syncButtonDiffers(shown, button, false)
                    : "no pixels read back");
        c.equal("VST 3: navy border at (1,1)", str(shown.at(1, 1)), str({24, 31, 71}));
    }

    PostMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, at(310, 150));
    PostMessageA(child, WM_LBUTTONUP, 0, at(310, 150));
    auto edited = [&] {
        for (const vst3host::HostCall& call : p->calls())
            if (isSync(call, vst3host::HostCall::endEdit)) return true;
        return false;
    };
    turnUntil(*p, edited);
    std::vector<vst3host::HostCall> gesture;
    for (const vst3host::HostCall& call : p->calls())
        if (call.id == static_cast<uint32_t>(kSync) &&
            (call.kind == vst3host::HostCall::beginEdit ||
             call.kind == vst3host::HostCall::performEdit ||
             call.kind == vst3host::HostCall::endEdit))
            gesture.push_back(call);
    std::ostringstream seen;
    for (const auto& call : gesture) seen << call.kind << ":" << call.value << " ";
    c.check(gesture.size() == 3 && isSync(gesture[0], vst3host::HostCall::beginEdit) &&
                isSync(gesture[1], vst3host::HostCall::performEdit) && gesture[1].value == 1.0 &&
                isSync(gesture[2], vst3host::HostCall::endEdit),
            "VST 3: a click on Sync: begin edit, Sync performed as 1, end edit", seen.str());
    c.check(turnUntil(*p, [&] { return shows(true); }),
            "VST 3: the Sync button shows its red lamp after the click");

    p->closeEditor();
    c.check(!IsWindow(child) && !FindWindowExA(host, nullptr, nullptr, nullptr),
            "VST 3: removed, the view's window is gone");
    DestroyWindow(host);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s PLUGIN.dll [BUNDLE.vst3]\n", argv[0]);
        return 2;
    }
    const std::string dll = argv[1];
    Checks c;
    std::string error;
    auto p = vsthost::Plugin::load(dll, &error);
    if (!c.check(p != nullptr, "load " + dll, error)) return c.finish();
    p->open();
    const HMODULE module = GetModuleHandleA(dll.c_str());
    c.check(module != nullptr, "the DLL's module handle");

    HWND host = createHostWindow();
    if (c.check(host != nullptr, "a top-level host window on the display")) {
        editor(c, *p, host, module);
        DestroyWindow(host);
    }
    hostWindowFirst(c, *p, module);
    p.reset();  // effClose; a crash here leaves no closing line
    if (argc == 3) vst3Editor(c, argv[2]);
    return c.finish();
}
