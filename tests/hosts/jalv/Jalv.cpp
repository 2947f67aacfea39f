#include "Jalv.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "MyVstLayout.h"
#include "XHost.h"

extern char** environ;

namespace lv2ui_test {

namespace {

using Clock = std::chrono::steady_clock;

bool waitUntil(double seconds, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

Display* displayOf(void* d) { return static_cast<Display*>(d); }

// The session looks at other programs' windows, which may go at any moment: a request about a
// window that has just gone is no fault. Anything else is, as Xlib's own handler has it.
XErrorHandler xlibHandler = nullptr;
int windowsMayGo(Display* d, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadMatch || e->error_code == BadDrawable)
        return 0;
    return xlibHandler(d, e);
}

// A property of the window as one number (a window id, a process id); 0 when it has none.
unsigned long cardinal(Display* d, Window w, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, type, &actual, &format,
                           &count, &left, &data) == Success &&
        data && count == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return value;
}

bool hasProperty(Display* d, Window w, const char* name) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 0, False, AnyPropertyType, &actual,
                       &format, &count, &left, &data);
    if (data) XFree(data);
    return actual != 0;
}

std::vector<Window> childrenOf(Display* d, Window w) {
    Window root = 0, up = 0, *list = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(d, w, &root, &up, &list, &count) && list) out.assign(list, list + count);
    if (list) XFree(list);
    return out;
}

Window parentOf(Display* d, Window w) {
    Window root = 0, up = 0, *list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &up, &list, &count)) return 0;
    if (list) XFree(list);
    return up;
}

XWindowAttributes attributesOf(Display* d, Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    return a;
}

// Every window below w, depth first.
void descendants(Display* d, Window w, std::vector<Window>& out) {
    for (Window c : childrenOf(d, w)) {
        out.push_back(c);
        descendants(d, c, out);
    }
}

}  // namespace

std::unique_ptr<Process> Process::start(const std::vector<std::string>& args,
                                        const std::vector<std::string>& env,
                                        const std::string& log) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return nullptr;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // goes with the test, however it ends
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return std::unique_ptr<Process>(new Process(pid));
}

Process::~Process() {
    if (!running()) return;
    kill(pid_, SIGTERM);
    if (wait(5.0) < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool Process::running() {
    if (status_ >= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

int Process::wait(double seconds) {
    waitUntil(seconds, [&] { return !running(); });
    return status_;
}

JalvSession::JalvSession() : jackServer_("brakvane-jalv-" + std::to_string(getpid())) {
    if (!editor_test::XServer::instance().ok()) {
        error_ = editor_test::XServer::instance().error();
        return;
    }
    if (!xlibHandler) xlibHandler = XSetErrorHandler(&windowsMayGo);
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        error_ = "cannot reach the X server";
        return;
    }
    std::filesystem::create_directories(home_.path() + "/run");
    chmod((home_.path() + "/run").c_str(), 0700);

    openbox_ = Process::start({"openbox"}, environment(), home_.path() + "/openbox.log");
    if (!openbox_ || !waitForWindowManager()) {
        error_ = "openbox did not start";
        return;
    }
    jackd_ = Process::start({"jackd", "-d", "dummy", "-r", "48000", "-p", "256"}, environment(),
                            home_.path() + "/jackd.log");
    if (!jackd_ || run({"jack_wait", "-w", "-t", "10"}, 15.0) != 0)
        error_ = "the JACK server did not start: " +
                 testing_support::readFile(home_.path() + "/jackd.log");
}

JalvSession::~JalvSession() {
    jalv_.reset();
    jackd_.reset();
    openbox_.reset();
    if (display_) XCloseDisplay(displayOf(display_));
}

std::vector<std::string> JalvSession::environment() const {
    const std::string& home = home_.path();
    std::vector<std::string> env = {
        "HOME=" + home,
        "XDG_STATE_HOME=" + home + "/state",  // the DSP's dump file
        "XDG_CONFIG_HOME=" + home + "/config",
        "XDG_CACHE_HOME=" + home + "/cache",
        "XDG_RUNTIME_DIR=" + home + "/run",
        "LV2_PATH=" BRAKVANE_LV2_PATH,
        "JACK_DEFAULT_SERVER=" + jackServer_,  // a server no one else uses
        "JACK_NO_START_SERVER=1",
        "JACK_NO_AUDIO_RESERVATION=1",
        "NO_AT_BRIDGE=1",  // no accessibility bus to look for
    };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& own : env)
            replaced |= own.compare(0, key.size() + 1, key + "=") == 0;
        if (!replaced) env.push_back(entry);
    }
    return env;
}

bool JalvSession::waitForWindowManager() {
    Display* d = displayOf(display_);
    return waitUntil(30.0, [&] {
        return openbox_->running() &&
               cardinal(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != 0;
    });
}

int JalvSession::run(const std::vector<std::string>& args, double seconds) {
    const std::string log = home_.path() + "/run.log";
    unlink(log.c_str());
    auto p = Process::start(args, environment(), log);
    if (!p) return -1;
    return p->wait(seconds);
}

std::string JalvSession::output() const {
    return testing_support::readFile(home_.path() + "/run.log");
}

std::string JalvSession::jalvLog() const {
    return testing_support::readFile(home_.path() + "/jalv.log");
}

bool JalvSession::open(const std::vector<std::string>& options) {
    if (!ok()) return false;
    std::vector<std::string> args = {"jalv.gtk3"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(BRAKVANE_LV2_URI);
    unlink((home_.path() + "/jalv.log").c_str());
    jalv_ = Process::start(args, environment(), home_.path() + "/jalv.log");
    if (!jalv_) {
        error_ = "jalv.gtk3 did not start";
        return false;
    }
    // The editor's window: a window of the panel's size with nothing inside, in a window of
    // jalv's process that the window manager manages (it has WM_STATE).
    Display* d = displayOf(display_);
    const long width = layout::kPanelImage.width, height = layout::kPanelImage.height();
    const bool shown = waitUntil(60.0, [&] {
        if (!jalv_->running()) return false;
        std::vector<Window> all;
        descendants(d, DefaultRootWindow(d), all);
        for (Window w : all) {
            const XWindowAttributes a = attributesOf(d, w);
            if (a.width != width || a.height != height || a.map_state != IsViewable ||
                !childrenOf(d, w).empty())
                continue;
            Window top = parentOf(d, w);
            while (top && !hasProperty(d, top, "WM_STATE")) top = parentOf(d, top);
            if (!top || cardinal(d, top, "_NET_WM_PID", XA_CARDINAL) !=
                            static_cast<unsigned long>(jalv_->pid()))
                continue;
            window_ = top;
            editor_ = w;
            return true;
        }
        return false;
    });
    if (!shown) {
        error_ = "jalv shows no editor; it says:\n" + jalvLog();
        return false;
    }
    // GTK and the window manager may still be laying the window out when the editor shows (on a
    // loaded machine the panel has stood a pixel off for a moment): the geometry counts once it
    // has stayed the same for ten looks in a row.
    CRect last, lastWindow;
    int same = 0;
    if (!waitUntil(30.0, [&] {
            const CRect area = panelArea(), window = windowSize();
            same = area == last && window == lastWindow ? same + 1 : 0;
            last = area;
            lastWindow = window;
            return same >= 10;
        })) {
        error_ = "jalv's window did not settle";
        return false;
    }
    return true;
}

CRect JalvSession::panelArea() const {
    Display* d = displayOf(display_);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, editor_, window_, 0, 0, &x, &y, &child);
    const XWindowAttributes a = attributesOf(d, editor_);
    return {x, y, x + a.width, y + a.height};
}

CRect JalvSession::windowSize() const {
    const XWindowAttributes a = attributesOf(displayOf(display_), window_);
    return {0, 0, a.width, a.height};
}

editor_test::Picture JalvSession::screenshot() {
    const std::string file = home_.path() + "/screenshot.png";
    unlink(file.c_str());
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window_);
    if (run({"import", "-window", id, "png:" + file}) != 0) return {};
    return editor_test::readPng(file);
}

editor_test::Picture JalvSession::panelShot() {
    const editor_test::Picture shot = screenshot();
    const CRect area = panelArea();
    if (shot.width < area.right || shot.height < area.bottom) return {};
    return editor_test::crop(shot, area);
}

std::string JalvSession::panelShows(const editor_test::Picture& expected) {
    std::string diff = "no screenshot";
    waitUntil(10.0, [&] {
        const editor_test::Picture panel = panelShot();
        if (panel.width == 0) return false;
        diff = editor_test::difference(panel, expected);
        return diff.empty();
    });
    return diff;
}

int JalvSession::panelShowsOneOf(const std::vector<editor_test::Picture>& candidates) {
    int shown = -1;
    waitUntil(10.0, [&] {
        const editor_test::Picture panel = panelShot();
        if (panel.width == 0) return false;
        for (size_t i = 0; i < candidates.size() && shown < 0; ++i)
            if (editor_test::difference(panel, candidates[i]).empty()) shown = int(i);
        return shown >= 0;
    });
    return shown;
}

void JalvSession::keys(const std::vector<std::string>& names) {
    // Asked of the window manager as a pager asks (_NET_ACTIVE_WINDOW): GTK takes keys only in
    // a window that the manager has made active.
    Display* d = displayOf(display_);
    const Window root = DefaultRootWindow(d);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
    waitUntil(5.0, [&] { return cardinal(d, root, "_NET_ACTIVE_WINDOW", XA_WINDOW) == window_; });
    for (const std::string& name : names) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const KeyCode key = XKeysymToKeycode(d, XStringToKeysym(name.c_str()));
        XTestFakeKeyEvent(d, key, True, CurrentTime);
        XTestFakeKeyEvent(d, key, False, CurrentTime);
        XSync(d, False);
    }
}

void JalvSession::click(const CPoint& where) { drag(where, where); }

void JalvSession::drag(const CPoint& from, const CPoint& to) {
    Display* d = displayOf(display_);
    const int screen = DefaultScreen(d);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, editor_, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    XTestFakeMotionEvent(d, screen, x + int(from.x), y + int(from.y), CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    if (to.x != from.x || to.y != from.y) {
        XTestFakeMotionEvent(d, screen, x + int(to.x), y + int(to.y), CurrentTime);
        XSync(d, False);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

std::string JalvSession::lastPrinted(const std::string& symbol) const {
    // jalv prints a control as "symbol = value", with six decimals.
    const std::string log = jalvLog(), start = symbol + " = ";
    std::string value;
    for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1)) {
        if (at > 0 && log[at - 1] != '\n') continue;
        const size_t end = log.find('\n', at);
        if (end == std::string::npos) break;  // a line still being written
        value = log.substr(at + start.size(), end - at - start.size());
    }
    return value;
}

float JalvSession::settlesNear(const std::string& symbol, float value, float within) {
    float last = std::nanf("");
    waitUntil(10.0, [&] {
        const std::string printed = lastPrinted(symbol);
        if (!printed.empty()) last = std::strtof(printed.c_str(), nullptr);
        return std::fabs(last - value) <= within;
    });
    return last;
}

std::string JalvSession::dumpFile() const { return home_.path() + "/state/brakvane/output.txt"; }

int JalvSession::close() {
    if (!jalv_) return -1;
    Display* d = displayOf(display_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window_, False, NoEventMask, &e);
    XSync(d, False);
    const int status = jalv_->wait(10.0);
    if (status >= 0) jalv_.reset();
    return status;
}

}  // namespace lv2ui_test
