// brakvane-render: plays an audio file through a VST 2 plug-in from the command line.
#include <cstdio>
#include <exception>

#include "Demo.h"
#include "Failure.h"
#include "Interrupt.h"
#include "Options.h"
#include "OutputTarget.h"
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
    RenderJob job;
    job.input = o.input;
    job.output = o.output;
    job.plot = o.plot;
    job.pluginPath = o.pluginPath;
    job.settings = o.settings;
    job.transport = o.transport;
    job.block = o.block;
    job.tail = o.tail.value_or(0.0);
    job.format = o.format;
    job.bits = o.bits;
    job.strict = o.strict;
    const RenderResult r = renderFile(job, progress);
    if (!o.quiet) printSummary(o.output, r.frames, r.rate, r.seconds);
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
        switch (o.mode) {
            case Options::Mode::help: std::fputs(helpText(), stdout); break;
            case Options::Mode::list: list(o); break;
            case Options::Mode::demo: runDemo(o, progress); break;
            case Options::Mode::render: renderOne(o, progress); break;
        }
        return std::fflush(stdout) == 0 ? kExitOk : kExitOutput;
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
