#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Failure.h"

namespace render {

namespace {

constexpr const char* kHelp = R"(Usage: brakvane-render [options] INPUT OUTPUT
       brakvane-render --list [options]
       brakvane-render --demo DIR [options]

Plays an audio file through a VST 2 plug-in as a host playing from a bar would, and writes the
result. The plug-in is brakvane.so beside this program unless --plugin names another.

Modes:
  INPUT OUTPUT       render INPUT (any file libsndfile reads: WAV, AIFF, FLAC, Ogg, ...)
                     into OUTPUT
  --list             print the plug-in's identity, its programs and every parameter (index,
                     name, value, display, label) after --program and --set are applied
  --demo DIR         synthesise a four-bar drum and bass loop (44100 Hz, stereo, 16-bit),
                     write it as DIR/dry-loop.wav, render it through every program into
                     DIR/NN-NAME.wav and draw DIR/NN-NAME.png for each (1200 x 600 pixels);
                     with --program, through that program only; the same bytes every run
  -h, --help         print this text

Options:
  --plugin PATH      the VST 2 binary to load
  --program N|NAME   select a program by number (from 0) or by its name (any case, spaces
                     or not)
  --set NAME=VALUE   set a parameter, by its name (any case, spaces or not: "Bit Crusher",
                     bitcrusher) or index, to VALUE from 0 to 1; repeatable; applied after
                     the program, in the order given; --list shows the names
  --tempo BPM        tempo in quarter notes per minute (default 120; the demo loop follows it)
  --start-bar N      bar at which playing starts, 1 or later (default 1)
  --block N          frames per processing block, 1 to 65536 (default 512)
  --tail SECONDS     silence played after the input so that effects ring out
                     (default 0; 2 in the demo)
  --format NAME      output format: wav, aiff, flac, ogg, opus, mp3, caf, w64, rf64 or au
                     (default: from OUTPUT's extension, else the input's format)
  --bits B           output samples: 16, 24, 32 or float (default: as the input where the
                     format allows it; ogg, opus and mp3 have none)
  --plot FILE        also draw the input and output waveforms into the PNG file FILE
  -q, --quiet        no progress bar and no summary line

The host's sample rate is the input's. The time information advances block by block: sample
position, tempo, position in quarter notes and the start of the current bar (4/4), transport
playing (and changed, on the first block). Mono input feeds both inputs of a stereo plug-in and gives stereo output; otherwise
the output has the input's channel count: input channels beyond the plug-in's inputs are
dropped, its extra inputs get silence, a mono plug-in's output goes to every channel and
channels beyond its outputs are silent.

Output is written to a temporary file beside OUTPUT and renamed into place when complete: on
any failure an existing OUTPUT is left as it was.

Exit codes:
  0    success
  1    unexpected internal failure
  2    bad command line: unknown option, missing operand, a value that is not a number
  3    input file missing, unreadable, or not in a format libsndfile reads
  4    output file, picture or demo folder cannot be written
  5    plug-in binary does not load
  6    plug-in binary has no VST 2 entry (VSTPluginMain or main)
  7    plug-in entry returned null or no VST 2 effect
  8    no such program or parameter in the plug-in
  130  interrupted by a signal; nothing written
)";

[[noreturn]] void usage(const std::string& message) {
    throw Failure(kExitUsage, message + " (see --help)");
}

std::string shortNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

double number(const std::string& option, const std::string& text, double low, double high) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != 0 || errno == ERANGE || !std::isfinite(v))
        usage(option + " " + text + ": not a number");
    if (v < low || v > high)
        usage(option + " " + text + ": not from " + shortNumber(low) + " to " + shortNumber(high));
    return v;
}

int64_t integer(const std::string& option, const std::string& text, int64_t low, int64_t high) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || errno == ERANGE)
        usage(option + " " + text + ": not a whole number");
    if (v < low || v > high)
        usage(option + " " + text + ": not from " + std::to_string(low) + " to " +
              std::to_string(high));
    return v;
}

ParameterSetting parameterSetting(const std::string& text) {
    const size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) usage("--set " + text + ": expected NAME=VALUE");
    const std::string value = text.substr(eq + 1);
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != 0 || !std::isfinite(v) || v < 0.0 || v > 1.0)
        usage("--set " + text + ": " + (value.empty() ? "no value" : value) +
              " is not a number from 0 to 1");
    return {text.substr(0, eq), static_cast<float>(v)};
}

}  // namespace

const char* helpText() { return kHelp; }

Options parseOptions(int argc, char** argv) {
    Options o;
    std::vector<std::string> operands;
    bool list = false, demo = false, help = false, optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value and --name value are the same.
        std::string inlineValue;
        bool hasInline = false;
        if (arg.compare(0, 2, "--") == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasInline = true;
            }
        }
        auto value = [&]() -> std::string {
            if (hasInline) return inlineValue;
            if (i + 1 >= argc) usage(arg + ": missing its value");
            return argv[++i];
        };
        auto flag = [&]() {
            if (hasInline) usage(arg + ": takes no value");
        };
        if (arg == "-h" || arg == "--help") {
            flag();
            help = true;
        } else if (arg == "--list") {
            flag();
            list = true;
        } else if (arg == "-q" || arg == "--quiet") {
            flag();
            o.quiet = true;
        } else if (arg == "--demo") {
            demo = true;
            o.demoDir = value();
            if (o.demoDir.empty()) usage("--demo: missing its folder");
        } else if (arg == "--plugin") {
            o.pluginPath = value();
            if (o.pluginPath.empty()) usage("--plugin: missing its path");
        } else if (arg == "--program") {
            o.settings.program = value();
            if (o.settings.program.empty()) usage("--program: missing its number or name");
        } else if (arg == "--set") {
            o.settings.parameters.push_back(parameterSetting(value()));
        } else if (arg == "--tempo") {
            o.transport.tempo = number(arg, value(), 1.0, 999.0);
        } else if (arg == "--start-bar") {
            o.transport.startBar = integer(arg, value(), 1, 100000);
        } else if (arg == "--block") {
            o.block = static_cast<int32_t>(integer(arg, value(), 1, 65536));
        } else if (arg == "--tail") {
            o.tail = number(arg, value(), 0.0, 3600.0);
        } else if (arg == "--format") {
            o.format = value();
        } else if (arg == "--bits") {
            o.bits = value();
        } else if (arg == "--plot") {
            o.plot = value();
            if (o.plot.empty()) usage("--plot: missing its file");
        } else {
            usage(arg + ": unknown option");
        }
    }

    if (help) {
        o.mode = Options::Mode::help;
        return o;
    }
    if (list && demo) usage("--list and --demo: choose one");
    if (list || demo) {
        const char* mode = list ? "--list" : "--demo";
        if (!operands.empty()) usage(std::string(mode) + " takes no files: " + operands[0]);
        if (!o.plot.empty()) usage(std::string(mode) + " and --plot: --plot is for one render");
        if (demo && (!o.format.empty() || !o.bits.empty()))
            usage("--demo writes 16-bit WAV files: --format and --bits do not apply");
        o.mode = list ? Options::Mode::list : Options::Mode::demo;
        return o;
    }
    if (operands.size() != 2)
        usage(operands.empty()       ? "missing INPUT and OUTPUT"
              : operands.size() == 1 ? "missing OUTPUT after " + operands[0]
                                     : "too many files: " + operands[2]);
    o.input = operands[0];
    o.output = operands[1];
    return o;
}

}  // namespace render
