// brakvane-torture: drives a VST 2 plug-in (or, with --lv2, an LV2 plug-in by its URI) through
// the host's unusual paths, each scenario in a child process of its own with a time limit, and
// prints one line per scenario:
//   PASS name [(note)]   or   FAIL name: reason
// then "N passed, M failed". Exit status 0 when all passed, 1 when any failed, 2 when the tool
// could not run (bad arguments, a binary that gives no effect, no LV2 plug-in of that URI, no
// child process).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "Isolate.h"
#include "Library.h"
#include "Lv2Scenarios.h"
#include "Scenarios.h"
#include "VirtualDisplay.h"

// Present only under LeakSanitizer: then every child also reports what our plug-in leaked. A
// third-party plug-in is spared: the leaks of the libraries it brings (a GL driver, unloaded by
// then) cannot be told from its own.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

// The window system's libraries keep caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\nleak:libxcb.so\nleak:libfontconfig.so\n";
}

namespace {

using namespace torture;

int usage(const char* message) {
    std::fprintf(stderr,
                 "brakvane-torture: %s\n"
                 "usage: brakvane-torture [--timeout SECONDS] [--only TEXT] [--list] PLUGIN_PATH\n"
                 "       brakvane-torture [--timeout SECONDS] [--only TEXT] [--list] --lv2 URI\n"
                 "       brakvane-torture --version\n"
                 "  --timeout  time limit of each scenario (default 60)\n"
                 "  --only     run only the scenarios whose name contains TEXT\n"
                 "  --list     print the scenarios and what the plug-in must do in each\n"
                 "  --lv2      the LV2 plug-in of that URI (found in LV2_PATH) and the LV2 "
                 "scenarios\n",
                 message);
    return 2;
}

int cannotRun(const std::string& why) {
    std::fprintf(stderr, "brakvane-torture: cannot run: %s\n", why.c_str());
    return 2;
}

// In a child: load the plug-in once and tell the parent what it announces ("I" and the numbers),
// or why it gives no effect ("E" and the reason).
Verdict probe(const std::string& path) {
    std::string error;
    auto plugin = vsthost::Plugin::load(path, &error);
    if (!plugin) return {true, "E" + error};
    plugin->open();
    std::ostringstream out;
    out << 'I';
    std::string name = plugin->effectName();
    if (name.empty()) name = plugin->productString();
    out << plugin->uniqueId() << ' ' << plugin->flags() << ' ' << plugin->numParams() << ' '
        << plugin->numPrograms() << ' ' << plugin->numInputs() << ' ' << plugin->numOutputs() << ' '
        << name;
    return {true, out.str()};
}

Verdict runScenario(const Scenario& scenario, const PluginInfo& info) {
    const bool checkLeaks = info.ours() && __lsan_do_recoverable_leak_check;
    // Kept mapped when the last instance goes, so that a leak's stack can still be read.
    pluginhost::Library kept;
    if (checkLeaks) kept.open(info.path, nullptr, pluginhost::Library::Unload::never);
    Report report;
    {
        Context context{info, report, nullptr};
        scenario.run(context);
        afterwards(context);
    }  // every instance is closed here
    if (checkLeaks && __lsan_do_recoverable_leak_check())
        report.fail("memory leaked (the sanitizer's report is above)");
    return {report.passed(), report.passed() ? report.noteText() : report.reason()};
}

Verdict runLv2Scenario(const Lv2Scenario& scenario, const Lv2Info& info) {
    const bool checkLeaks = info.ours() && __lsan_do_recoverable_leak_check;
    pluginhost::Library kept;
    if (checkLeaks) kept.open(info.binary, nullptr, pluginhost::Library::Unload::never);
    Report report;
    {
        Lv2Context context{info, report, nullptr};
        scenario.run(context);
        lv2Afterwards(context);
    }  // every instance is cleaned up here
    if (checkLeaks && __lsan_do_recoverable_leak_check())
        report.fail("memory leaked (the sanitizer's report is above)");
    return {report.passed(), report.passed() ? report.noteText() : report.reason()};
}

// Prints a verdict's line and counts it.
void tell(const char* name, const Verdict& verdict, int* passed, int* failed) {
    if (verdict.passed) {
        ++*passed;
        if (verdict.text.empty())
            std::printf("PASS %s\n", name);
        else
            std::printf("PASS %s (%s)\n", name, verdict.text.c_str());
    } else {
        ++*failed;
        std::printf("FAIL %s: %s\n", name, verdict.text.c_str());
    }
    std::fflush(stdout);
}

int runLv2(const std::string& uri, int timeout, const std::string& only) {
    Lv2Info info;
    std::string error;
    if (!Lv2Info::find(uri, &info, &error)) return cannotRun(error);
    int audio = 0, controls = 0, atoms = 0;
    for (const Lv2Port& p : info.ports) {
        audio += p.kind == Lv2Port::Kind::audio;
        controls += p.kind == Lv2Port::Kind::control;
        atoms += p.kind == Lv2Port::Kind::atom;
    }
    std::printf("# %s <%s>: %d audio, %d control and %d atom ports%s\n", info.name.c_str(),
                info.uri.c_str(), audio, controls, atoms, info.ours() ? " (ours)" : "");
    int passed = 0, failed = 0;
    bool ran = false;
    for (const Lv2Scenario& scenario : lv2Scenarios()) {
        if (!only.empty() && std::strstr(scenario.name, only.c_str()) == nullptr) continue;
        const Verdict verdict =
            isolate([&] { return runLv2Scenario(scenario, info); }, timeout, &ran);
        if (!ran) return cannotRun(verdict.text);
        tell(scenario.name, verdict, &passed, &failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    int timeout = 60;
    std::string only, path, lv2;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version") {
            std::puts("brakvane-torture " BRAKVANE_VERSION);
            return 0;
        }
        if (arg == "--timeout" && i + 1 < argc) {
            timeout = std::atoi(argv[++i]);
            if (timeout <= 0) return usage("the time limit must be a positive number of seconds");
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--lv2" && i + 1 < argc) {
            lv2 = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return usage(("unknown option " + arg).c_str());
        } else if (path.empty()) {
            path = arg;
        } else {
            return usage("one plug-in at a time");
        }
    }
    if (!lv2.empty() && !path.empty()) return usage("a VST 2 plug-in or --lv2, not both");
    if (list && !lv2.empty()) {
        for (const Lv2Scenario& s : lv2Scenarios()) std::printf("%-30s %s\n", s.name, s.must);
        return 0;
    }
    if (list) {
        for (const Scenario& s : scenarios()) std::printf("%-30s %s\n", s.name, s.must);
        return 0;
    }
    if (!lv2.empty()) return runLv2(lv2, timeout, only);
    if (path.empty()) return usage("no plug-in given");

    bool ran = false;
    const Verdict probed = isolate([&] { return probe(path); }, timeout, &ran);
    if (!ran) return cannotRun(probed.text);
    PluginInfo info;
    info.path = path;
    // A binary that gives no effect leaves nothing to torture; one that crashes or hangs while it
    // is loaded has failed the first test of all.
    if (!probed.passed) {
        std::printf("FAIL load: %s\n0 passed, 1 failed\n", probed.text.c_str());
        return 1;
    }
    if (probed.text[0] == 'E') return cannotRun(probed.text.substr(1));
    std::istringstream in(probed.text.substr(1));
    in >> info.uniqueId >> info.flags >> info.numParams >> info.numPrograms >> info.numInputs >>
        info.numOutputs;
    std::getline(in >> std::ws, info.name);
    std::printf("# %s: %d parameters, %d programs, %d in, %d out%s%s\n", info.name.c_str(),
                info.numParams, info.numPrograms, info.numInputs, info.numOutputs,
                info.hasEditor() ? ", editor" : "", info.ours() ? " (ours)" : "");

    std::unique_ptr<vsthost::VirtualDisplay> display;
    if (info.hasEditor() && !std::getenv("DISPLAY")) {
        display.reset(new vsthost::VirtualDisplay);
        if (!display->ok()) std::printf("# no X display: %s\n", display->error().c_str());
    }

    int passed = 0, failed = 0;
    for (const Scenario& scenario : scenarios()) {
        if (!only.empty() && std::strstr(scenario.name, only.c_str()) == nullptr) continue;
        const Verdict verdict = isolate([&] { return runScenario(scenario, info); }, timeout, &ran);
        if (!ran) return cannotRun(verdict.text);
        tell(scenario.name, verdict, &passed, &failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
