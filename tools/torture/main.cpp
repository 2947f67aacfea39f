// brakvane-torture: drives a VST 2 plug-in (a VST 3 bundle or, with --vst3, module; or, with
// --lv2, an LV2 plug-in by its URI) through the host's unusual paths, each scenario in a child
// process of its own with a time limit, and prints one line per scenario:
//   PASS name [(note)]   or   FAIL name: reason
// then "N passed, M failed". Exit status 0 when all passed, 1 when any failed, 2 when the tool
// could not run (bad arguments, a binary that gives no effect, no LV2 plug-in of that URI, no
// child process).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Format.h"
#include "Isolate.h"
#include "Library.h"
#include "Scenarios.h"
#include "Vst3Plugin.h"

// Present only under LeakSanitizer: then every child also reports what our plug-in leaked. A
// third-party plug-in is spared: the leaks of the libraries it brings (a GL driver, unloaded by
// then) cannot be told from its own.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

// The window system's libraries keep caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\nleak:libxcb.so\nleak:libfontconfig.so\n";
}

namespace torture {

int cannotRun(const std::string& why) {
    std::fprintf(stderr, "brakvane-torture: cannot run: %s\n", why.c_str());
    return 2;
}

std::optional<std::string> Format::probed(const std::function<Verdict()>& probe, int timeout,
                                          int* status) const {
    bool ran = false;
    const Verdict verdict = isolate(probe, timeout, &ran);
    if (!ran) {
        *status = cannotRun(verdict.text);
        return std::nullopt;
    }
    if (!verdict.passed) {
        std::printf("FAIL %s: %s\n0 passed, 1 failed\n", nameOf("load").c_str(),
                    verdict.text.c_str());
        *status = 1;
        return std::nullopt;
    }
    if (verdict.text[0] == 'E') {
        *status = cannotRun(verdict.text.substr(1));
        return std::nullopt;
    }
    return verdict.text.substr(1);
}

}  // namespace torture

namespace {

using namespace torture;

int usage(const char* message) {
    std::fprintf(stderr,
                 "brakvane-torture: %s\n"
                 "usage: brakvane-torture [--timeout SECONDS] [--only TEXT] [--list] [--vst3] "
                 "PLUGIN_PATH\n"
                 "       brakvane-torture [--timeout SECONDS] [--only TEXT] [--list] --lv2 URI\n"
                 "       brakvane-torture --version\n"
                 "  --timeout  time limit of each scenario (default 60)\n"
                 "  --only     run only the scenarios whose name contains TEXT\n"
                 "  --list     print the scenarios and what the plug-in must do in each\n"
                 "  --vst3     PLUGIN_PATH is a VST 3 module and the VST 3 scenarios apply (a "
                 "bundle,\n"
                 "             a folder or a name in .vst3, is taken as VST 3 without it)\n"
                 "  --lv2      the LV2 plug-in of that URI (found in LV2_PATH) and the LV2 "
                 "scenarios\n",
                 message);
    return 2;
}

Verdict runScenario(const Scenario& scenario, const Subject& subject) {
    const bool checkLeaks = subject.ours() && __lsan_do_recoverable_leak_check;
    // Kept mapped when the last instance goes, so that a leak's stack can still be read.
    pluginhost::Library kept;
    if (checkLeaks) kept.open(subject.binary(), nullptr, pluginhost::Library::Unload::never);
    Report report;
    {
        Context context{subject, report, nullptr};
        scenario.run(context);
        afterwards(context);
    }  // every instance is closed here
    if (checkLeaks && __lsan_do_recoverable_leak_check())
        report.fail("memory leaked (the sanitizer's report is above)");
    return {report.passed(), report.passed() ? report.noteText() : report.reason()};
}

// Prints a verdict's line and counts it.
void tell(const std::string& name, const Verdict& verdict, int* passed, int* failed) {
    if (verdict.passed) {
        ++*passed;
        if (verdict.text.empty())
            std::printf("PASS %s\n", name.c_str());
        else
            std::printf("PASS %s (%s)\n", name.c_str(), verdict.text.c_str());
    } else {
        ++*failed;
        std::printf("FAIL %s: %s\n", name.c_str(), verdict.text.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int timeout = 60;
    std::string only, path, lv2;
    bool list = false, vst3 = false;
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
        } else if (arg == "--vst3") {
            vst3 = true;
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
    if (!lv2.empty() && (!path.empty() || vst3)) return usage("a VST plug-in or --lv2, not both");
    if (!path.empty() && (vst3host::isVst3Path(path) || vst3host::modulePath(path) != path))
        vst3 = true;
    const Format& format = !lv2.empty() ? lv2Format() : vst3 ? vst3Format() : vst2Format();
    if (list) {
        for (const Scenario& s : scenarios())
            if (s.appliesTo(format))
                std::printf("%-30s %s\n", format.nameOf(s.name).c_str(), s.must);
        return 0;
    }
    if (lv2.empty() && path.empty()) return usage("no plug-in given");

    int status = 0;
    const std::unique_ptr<Subject> subject =
        format.find(lv2.empty() ? path : lv2, timeout, &status);
    if (!subject) return status;
    int passed = 0, failed = 0;
    for (const Scenario& scenario : scenarios()) {
        if (!scenario.appliesTo(format)) continue;
        const std::string name = format.nameOf(scenario.name);
        if (!only.empty() && name.find(only) == std::string::npos) continue;
        bool ran = false;
        const Verdict verdict =
            isolate([&] { return runScenario(scenario, *subject); }, timeout, &ran);
        if (!ran) return cannotRun(verdict.text);
        tell(name, verdict, &passed, &failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
