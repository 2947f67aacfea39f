// One render: an audio file played through a plug-in as a host playing from a bar would, the
// result written beside its name and renamed into place when complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Options.h"

namespace render {

struct RenderJob {
    std::string input, output;
    std::string plot;  // PNG of input and output; empty for none
    std::string pluginPath;
    PluginSettings settings;
    std::string savePreset, saveBank;  // written from the plug-in as set up, before it plays
    Transport transport;
    int32_t block = 512;
    double tail = 0.0;
    std::string format, bits;
    std::string progressLabel;
};

struct RenderResult {
    int64_t frames = 0;  // output frames, tail included
    int rate = 0;
    double seconds = 0.0;            // wall-clock time taken
    std::vector<std::string> saved;  // a summary line for each program file written
};

class Progress;

// Throws Failure; on any failure no output or picture is left behind and existing ones stay.
RenderResult renderFile(const RenderJob& job, Progress& progress);

}  // namespace render
