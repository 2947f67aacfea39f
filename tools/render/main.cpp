// brakvane-render: plays an audio file through a VST 2, VST 3 or CLAP plug-in from the command
// line.
#include <cstdio>
#include <exception>

#include "Batch.h"
#include "Demo.h"
#include "Effect.h"
#include "Failure.h"
#include "Interrupt.h"
#include "Options.h"
#include "OutputTarget.h"
#include "PluginHost.h"
#include "Presets.h"
#include "Progress.h"
#include "Render.h"

using namespace render;

namespace {

// --list, and --save-preset or --save-bank without a render: the plug-in set up at the demo's
// rate, without playing.
void list(const Options& o) {
    const std::string path = o.pluginPath.empty() ? defaultPluginPath() : o.pluginPath;
    auto plugin = openEffect(path, static_cast<float>(kDemoRate), o.block, o.settings);
    SavedPrograms saved = plugin->save(o.savePreset, o.saveBank);
    if (o.mode == Options::Mode::list) plugin->printListing(path, stdout);
    saved.commit();
    if (o.mode == Options::Mode::save && !o.quiet)
        for (const std::string& line : saved.summary()) std::printf("%s\n", line.c_str());
}

void renderOne(const Options& o, Progress& progress) {
    const RenderResult r = renderFile(renderJob(o, o.input, o.output), progress);
    if (!o.quiet) printSummary(o.output, r.frames, r.rate, r.seconds, r.levels);
    warnOfClipping(o.output, r.levels);
    if (o.quiet) return;
    for (const std::string& line : r.saved) std::printf("%s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Progress progress(false);
    try {
        const Options o = parseOptions(argc, argv);
        catchInterrupts();
        // Audio or a picture on standard output: messages go to standard error from the start.
        if (o.mode == Options::Mode::render) {
            claimStandardOutput(o.output);
            if (!o.plot.empty()) claimStandardOutput(o.plot);
        }
        progress = Progress(!o.quiet);
        int status = kExitOk;
        switch (o.mode) {
            case Options::Mode::help: std::fputs(helpText(), stdout); break;
            case Options::Mode::version: std::puts("brakvane-render " BRAKVANE_VERSION); break;
            case Options::Mode::list:
            case Options::Mode::save: list(o); break;
            case Options::Mode::demo: runDemo(o, progress); break;
            case Options::Mode::render: renderOne(o, progress); break;
            case Options::Mode::batch: status = renderBatch(o, progress); break;
        }
        return std::fflush(stdout) == 0 ? status : kExitOutput;
    } catch (const Failure& f) {
        progress.finish();
        std::fflush(stdout);
        std::fprintf(stderr, "brakvane-render: %s\n", f.what());
        return f.code();
    } catch (const std::exception& e) {
        progress.finish();
        std::fflush(stdout);
        std::fprintf(stderr, "brakvane-render: %s\n", e.what());
        return kExitInternal;
    }
}
