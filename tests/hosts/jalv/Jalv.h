// Debian's jalv (its GTK 3 front end, jalv.gtk3, which embeds X11 UIs through suil) hosting the
// plug-in and its UI on the tests' X server, with a window manager (openbox) and a JACK server
// (the dummy backend) of the session's own, under a home folder of its own. The session ends
// every process it started, by its process id, however the test ends.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorSupport.h"
#include "TestSupport.h"

namespace lv2ui_test {

// A program of the session's, its output going to a file.
class Process {
public:
    // Started with args (the first is looked for on the PATH) and the environment env; null
    // when it cannot start.
    static std::unique_ptr<Process> start(const std::vector<std::string>& args,
                                          const std::vector<std::string>& env,
                                          const std::string& log);
    ~Process();  // asks it to end, kills it after a few seconds, and reaps it
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to seconds for the end; its exit status, 128 + N for signal N, -1 still running.
    int wait(double seconds);

private:
    explicit Process(pid_t pid) : pid_(pid) {}
    pid_t pid_;
    int status_ = -1;
};

class JalvSession {
public:
    JalvSession();  // the window manager and the JACK server; ok() false with error() if not
    ~JalvSession();
    JalvSession(const JalvSession&) = delete;
    JalvSession& operator=(const JalvSession&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Runs a program of the session's environment to its end, for up to seconds; its status,
    // or -1 when it had to be killed. Its output is in output() afterwards.
    int run(const std::vector<std::string>& args, double seconds = 20.0);
    std::string output() const;

    // Starts jalv.gtk3 with these options before the plug-in's URI, and waits until its window
    // shows our editor; false, with the reason in error(), when it does not.
    bool open(const std::vector<std::string>& options = {});
    // jalv's top-level window, and our editor's window inside it.
    unsigned long window() const { return window_; }
    unsigned long editor() const { return editor_; }
    // Where the editor's window lies in jalv's window.
    CRect panelArea() const;
    CRect windowSize() const;

    // jalv's window as `import -window` takes it; an empty picture when it fails.
    editor_test::Picture screenshot();
    // Takes screenshots until the panel's part equals expected, for a few seconds; the
    // difference if it never does.
    std::string panelShows(const editor_test::Picture& expected);
    // Takes screenshots until the panel's part equals one of the candidates, for a few seconds;
    // that one's index, or -1 when none ever shows.
    int panelShowsOneOf(const std::vector<editor_test::Picture>& candidates);

    // The value jalv printed last for a control ("symbol = value", as it prints the output
    // ports with --print-controls); empty when it printed none.
    std::string lastPrinted(const std::string& symbol) const;
    // Waits up to a few seconds for jalv to print a value for the control within of value; the
    // value it printed last (NaN for none).
    float settlesNear(const std::string& symbol, float value, float within);
    // The DSP's dump file, in the session's state folder.
    std::string dumpFile() const;

    // Closes jalv's window as its close button does (WM_DELETE_WINDOW); jalv's exit status,
    // -1 when it does not end.
    int close();
    // What jalv printed.
    std::string jalvLog() const;

    // The XTest pointer, in the editor's pixels: the left button down at from and up at to.
    void drag(const CPoint& from, const CPoint& to);
    void click(const CPoint& where);
    // XTest key presses into jalv's window, by key names ("F10", "Down", "Return"), one after
    // the other with time for a menu to open between them.
    void keys(const std::vector<std::string>& names);

private:
    std::vector<std::string> environment() const;
    bool waitForWindowManager();
    // The panel's part of a screenshot of jalv's window; an empty picture when that fails.
    editor_test::Picture panelShot();

    testing_support::TempDir home_;
    std::string jackServer_;
    std::unique_ptr<Process> openbox_, jackd_, jalv_;
    unsigned long window_ = 0, editor_ = 0;
    std::string error_;
    void* display_ = nullptr;  // the session's own connection
};

}  // namespace lv2ui_test
