// The plug-in as the renderer plays it, whatever its format: VST 2 through the host library's
// Plugin, VST 3 through its Vst3Plugin, CLAP through its claphost::Plugin. Each is loaded and set
// up as a DAW sets it up before playing, with the same blocks, transport and settings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Options.h"
#include "Presets.h"
#include "aeffectx.h"

namespace render {

class Effect {
public:
    virtual ~Effect() = default;

    virtual int32_t inputs() = 0;
    virtual int32_t outputs() = 0;
    // Around the blocks: resume and start processing, then the reverse.
    virtual void begin() = 0;
    virtual void end() = 0;
    // One block in separate channel buffers; time is the transport at its start, null for none.
    virtual void process(float** inputs, float** outputs, int32_t frames,
                         const VstTimeInfo* time) = 0;

    virtual std::string effectName() = 0;
    virtual int32_t program() = 0;
    virtual std::string programName() = 0;
    virtual std::vector<std::string> programNames() = 0;
    // Identity, programs and parameters as a table.
    virtual void printListing(const std::string& path, std::FILE* out) = 0;
    // --save-preset and --save-bank, read now, written on commit.
    virtual SavedPrograms save(const std::string& presetPath, const std::string& bankPath) = 0;

protected:
    Effect() = default;
};

// Loads the plug-in at path and sets it up at the rate and the largest block: a VST 3 bundle (a
// folder, or a name in .vst3) or module (a binary whose only entry is VST 3's) through the VST 3
// host, a CLAP library (a name in .clap, or a binary whose only entry is CLAP's) through the CLAP
// host, anything else as VST 2. Throws Failure as loadPlugin and setUp do.
std::unique_ptr<Effect> openEffect(const std::string& path, float rate, int32_t block,
                                   const PluginSettings& settings);

// The VST 3 host's side of openEffect, for a path known to be VST 3's.
std::unique_ptr<Effect> openVst3Effect(const std::string& path, float rate, int32_t block,
                                       const PluginSettings& settings);

// The CLAP host's side, for a path known to be a CLAP library's: its first plug-in.
std::unique_ptr<Effect> openClapEffect(const std::string& path, float rate, int32_t block,
                                       const PluginSettings& settings);

// Whether a program file is a .vstpreset by its name; otherwise it is VST 2's .fxp or .fxb.
bool isVstPresetPath(const std::string& path);

}  // namespace render
