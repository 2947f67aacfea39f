// One render: an audio file played through a plug-in as a host playing from a bar would, the
// result written as OutputTarget says: beside its name and renamed into place when complete, or
// straight into a device, FIFO or standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Levels.h"
#include "Options.h"

namespace render {

struct RenderJob {
    std::string input, output;
    std::string plot;       // PNG of input and output; empty for none
    std::string thumbnail;  // the small PNG of the output over the input; empty for none
    std::string pluginPath;
    PluginSettings settings;
    std::string savePreset, saveBank;  // written from the plug-in as set up, before it plays
    Transport transport;
    int32_t block = 512;
    double tail = 0.0;
    std::string format, bits;
    int rate = 0;        // the plug-in's and the output's; 0: the input's
    bool dither = true;  // fixed-point outputs of up to 24 bits
    std::string progressLabel;
    bool strict = false;  // an input cut short fails instead of warning
};

struct RenderResult {
    int64_t frames = 0;  // output frames, tail included
    int rate = 0;
    double seconds = 0.0;            // wall-clock time taken
    Levels levels;                   // of the output as written
    std::vector<std::string> saved;  // a summary line for each program file written
};

class Progress;

// A render of input into output with the options' settings.
RenderJob renderJob(const Options& options, const std::string& input, const std::string& output);

// Throws Failure; on any failure no output or picture is left behind and existing ones stay
// (what went straight into a stream stays sent).
RenderResult renderFile(const RenderJob& job, Progress& progress);

}  // namespace render
