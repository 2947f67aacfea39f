// The renderer's command line: what to do and with which settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

// One --set: a parameter by host name or index, and its value from 0 to 1.
struct ParameterSetting {
    std::string key;
    float value;
};

// What the host applies after opening the plug-in: the program first, then the parameters.
struct PluginSettings {
    std::string program;  // a number or a program name; empty keeps the plug-in's own
    std::vector<ParameterSetting> parameters;
};

// How the host plays: a 4/4 transport at a fixed tempo from the start of a bar.
struct Transport {
    double tempo = 120.0;  // quarter notes per minute
    int64_t startBar = 1;  // bar 1 is the song's start
};

struct Options {
    enum class Mode { render, list, demo, help };
    Mode mode = Mode::render;

    std::string input, output;  // render; "-" is standard input or output
    std::string demoDir;        // demo
    std::string plot;           // render: picture of input and output, if given
    std::string pluginPath;     // empty: the plug-in beside the tool

    PluginSettings settings;
    Transport transport;
    int32_t block = 512;
    std::optional<double> tail;  // seconds of silence after the input
    std::string format, bits;    // output format and sample format, empty: as the input
    bool quiet = false;
    bool strict = false;  // an input cut short is a failure
};

// Throws Failure(kExitUsage) with the offending word on anything it cannot use.
Options parseOptions(int argc, char** argv);

const char* helpText();

}  // namespace render
