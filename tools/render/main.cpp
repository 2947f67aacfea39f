// brakvane-render: plays an audio file through a VST 2 plug-in from the command line.
#include <cstdio>
#include <exception>

#include "Batch.h"
#include "Demo.h"
#include "Failure.h"
#include "Interrupt.h"
#include "Options.h"
#include "PluginHost.h"
#include "Progress.h"
#include "Render.h"

using namespace render;

namespace {

void list(const Options& o) {
    const std::string path = o.pluginPath.empty() ? defaultPluginPath() : o.pluginPath;
    auto plugin = loadPlugin(path);
    setUp(*plugin, static_cast<float>(kDemoRate), o.block, o.settings);
    printListing(*plugin, path, stdout);
}

void renderOne(const Options& o, Progress& progress) {
    const RenderResult r = renderFile(renderJob(o, o.input, o.output), progress);
    if (!o.quiet) printSummary(o.output, r.frames, r.rate, r.seconds, r.levels);
    warnOfClipping(o.output, r.levels);
}

}  // namespace

int main(int argc, char** argv) {
    Progress progress(false);
    try {
        const Options o = parseOptions(argc, argv);
        catchInterrupts();
        progress = Progress(!o.quiet);
        int status = kExitOk;
        switch (o.mode) {
            case Options::Mode::help: std::fputs(helpText(), stdout); break;
            case Options::Mode::version: std::puts("brakvane-render " BRAKVANE_VERSION); break;
            case Options::Mode::list: list(o); break;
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
