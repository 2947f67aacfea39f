// One render: an audio file played through a plug-in as a host playing from a bar would, the
// result written as OutputTarget says: beside its name and renamed into place when complete, or
// straight into a device, FIFO or standard output.
#pragma once

#include <cstdint>
#include <string>

#include "Options.h"

namespace render {

struct RenderJob {
    std::string input, output;
    std::string plot;  // PNG of input and output; empty for none
    std::string pluginPath;
    PluginSettings settings;
    Transport transport;
    int32_t block = 512;
    double tail = 0.0;
    std::string format, bits;
    std::string progressLabel;
    bool strict = false;  // an input cut short fails instead of warning
};

struct RenderResult {
    int64_t frames = 0;  // output frames, tail included
    int rate = 0;
    double seconds = 0.0;  // wall-clock time taken
};

class Progress;

// Throws Failure; on any failure no output or picture is left behind and existing ones stay
// (what went straight into a stream stays sent).
RenderResult renderFile(const RenderJob& job, Progress& progress);

}  // namespace render
