// The renderer's command line: what to do and with which settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

// One --set: a parameter by host name or index, and its value, from 0 to the parameter's largest
// (inRange): 1 as a VST 2 host sets a parameter, or more where the plug-in's own setting goes past
// it.
struct ParameterSetting {
    std::string key;
    float value;
    std::string text;  // NAME=VALUE as given
};
// The setting, or exit 2 with the range in the message when its value lies past largest.
void checkRange(const ParameterSetting& setting, double largest);

// What the host applies after opening the plug-in, in this order: the bank, the program, the
// preset, then the parameters.
struct PluginSettings {
    std::string bank;     // an .fxb file to load; empty for none
    std::string program;  // a number or a program name; empty keeps the plug-in's own
    std::string preset;   // an .fxp file to load into the current program; empty for none
    std::vector<ParameterSetting> parameters;
};

// How the host plays: a 4/4 transport at a fixed tempo from the start of a bar, or none at all.
struct Transport {
    double tempo = 120.0;  // quarter notes per minute
    int64_t startBar = 1;  // bar 1 is the song's start
    bool present = true;   // false: the host answers every request for time information with null
};

struct Options {
    enum class Mode { render, batch, list, demo, save, help, version };
    Mode mode = Mode::render;

    std::string input, output;        // render; "-" is standard input or output
    std::vector<std::string> inputs;  // batch: each into outputDir
    std::string outputDir;            // batch
    std::string demoDir;              // demo
    std::string thumbnailDir;         // demo: a small picture of each program's output, if given
    std::string plot;                 // render: picture of input and output, if given
    std::string pluginPath;           // empty: ours, found by defaultPluginPath()

    PluginSettings settings;
    std::string savePreset, saveBank;  // program files to write after the settings; empty: none
    Transport transport;
    int32_t block = 512;
    std::optional<double> tail;  // seconds of silence after the input
    std::string format, bits;    // output format and sample format, empty: as the input
    int rate = 0;                // the plug-in's and the output's sample rate; 0: the input's
    bool dither = true;          // fixed-point outputs of up to 24 bits
    bool quiet = false;
    bool strict = false;  // an input cut short is a failure
};

// Throws Failure(kExitUsage) with the offending word on anything it cannot use.
Options parseOptions(int argc, char** argv);

const char* helpText();

}  // namespace render
