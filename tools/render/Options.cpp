#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Failure.h"

namespace render {

namespace {

constexpr const char* kHelp = R"(Usage: brakvane-render [options] INPUT OUTPUT
       brakvane-render [options] -o DIR INPUT...
       brakvane-render --list [options]
       brakvane-render --demo DIR [options]
       brakvane-render --save-preset FILE.fxp|FILE.vstpreset|FILE | --save-bank FILE.fxb [options]

Plays an audio file through a VST 2, VST 3 or CLAP plug-in as a host playing from a bar would,
and writes the result. The plug-in is the one --plugin names, or else the first brakvane.so found
beside this program, in ../lib/vst from it, ~/.vst, each folder of LXVST_PATH (separated by
colons), /usr/local/lib/vst or /usr/lib/vst.

Modes:
  INPUT OUTPUT       render INPUT (any file libsndfile reads: WAV, AIFF, FLAC, Ogg, ...)
                     into OUTPUT; - is standard input as INPUT, standard output as OUTPUT
  -o, --output-dir DIR INPUT...
                     render each INPUT into DIR/NAME.EXT: NAME is the input's file name
                     without its extension, EXT the --format name if given, else the input's
                     extension (the name of its format for an input without one); DIR is an
                     existing folder (see "Several inputs" below)
  --list             print the plug-in's identity, its programs and every parameter (index,
                     name, value, display, label; a VST 3 plug-in's by id, with its units; a
                     CLAP plug-in's by id, with its range) after the settings are applied
  --demo DIR         synthesise a four-bar drum and bass loop (44100 Hz, stereo, 16-bit),
                     write it as DIR/dry-loop.wav, render it through every program into
                     DIR/NN-NAME.wav and draw DIR/NN-NAME.png for each (1200 x 600 pixels);
                     with --program, through that program only; the same bytes every run
  --thumbnails DIR   with --demo, also draw each program's output over the dry loop's outline
                     into DIR/NN-NAME.png (480 x 120 pixels, no text)
  --save-preset FILE, --save-bank FILE without INPUT OUTPUT
                     write the program files only
  -h, --help         print this text
  --version          print this program's name and version

Options:
  --plugin PATH      the plug-in to load: a VST 2 binary, a VST 3 bundle (a folder or a
                     name ending in .vst3) or module (a binary whose only entry is VST 3's),
                     or a CLAP library (a name ending in .clap, or a binary whose only entry
                     is CLAP's; its first plug-in)
  --program N|NAME   select a program by number (from 0) or by its name (any case, spaces
                     or not); a VST 3 plug-in's through its program-change parameter; a CLAP
                     plug-in's programs are the presets its library's preset discovery tells
                     of, loaded through its preset-load
  --set NAME=VALUE   set a parameter, by its name (any case, spaces or not: "Bit Crusher",
                     bitcrusher) or index (a VST 3 or CLAP plug-in's: its title or name, or
                     its id), to VALUE from 0 to 1 (Brakvane's VST 2 Release from 0 to 2, twice
                     the Sens; a CLAP plug-in's over its range: its minimum plus VALUE times the
                     range); repeatable; applied after the program, in the order given; --list
                     shows the names
  --bank FILE        load a bank of programs (.fxb): each program's name and values, or the
                     bank's chunk; then --program chooses the one that plays, by number or by
                     its name in the bank (default: the bank's current program if it names
                     one, else 0; after a chunk, the program the plug-in is left on)
  --preset FILE      load one program (.fxp) into the current program: its name, then every
                     parameter's value in index order, as a host loads it; or its chunk,
                     which the plug-in restores as it holds it (Brakvane: with the program it
                     was saved on); for a VST 3 plug-in a .vstpreset file: its component's
                     state (and its controller's), which holds the program too; for a CLAP
                     plug-in a file of its state as its state extension saves it (any name but
                     .fxp, .fxb and .vstpreset)
  --save-preset FILE write the current program, as the plug-in holds it after all the other
                     options and before playing, as an .fxp file: the plug-in's chunk if its
                     programs are chunks (Brakvane's are), else its name and every parameter's
                     value (readouts as they stand then); for a VST 3 plug-in FILE.vstpreset,
                     its component's and its controller's states; for a CLAP plug-in its state
  --save-bank FILE   write every program as an .fxb file: the plug-in's bank chunk, or the
                     current program as --save-preset does and each other one as selecting it
                     gives it
  --tempo BPM        tempo in quarter notes per minute (default 120; the demo loop follows it)
  --start-bar N      bar at which playing starts, 1 or later (default 1)
  --no-transport     the host gives no time information at all (null), as a host without a
                     transport does; --tempo then sets only the demo loop's tempo
  --block N          frames per processing block, 1 to 65536 (default 512)
  --tail SECONDS     silence played after the input so that effects ring out
                     (default 0; 2 in the demo)
  --rate HZ          run the plug-in at HZ, 8000 to 384000, and write the output at HZ; an
                     input at another rate is converted to it first (libsamplerate, its best
                     converter), no more than 256 times up or down (default: the input's rate)
  --format NAME      output format: wav, aiff, flac, ogg, opus, mp3, caf, w64, rf64 or au
                     (default: from OUTPUT's extension, wav for -, the input's format for a
                     name without one; an extension of no format listed here is refused)
  --bits B           output samples: 16, 24, 32 or float (default: as the input where the
                     format allows it; ogg, opus and mp3 have none)
  --no-dither        round fixed-point output without dither (see "Levels" below)
  --plot FILE        also draw the input and output waveforms into the PNG file FILE (not
                     for an INPUT of unknown length, as a stream from a pipe)
  --strict           an INPUT that ends before its header says is an error (exit 3), not
                     a warning
  -q, --quiet        no progress bar and no summary lines; warnings are still given

The host's sample rate is the input's, or --rate. The time information advances block by
block: sample position, tempo, position in quarter notes and the start of the current bar
(4/4), transport playing (and changed, on the first block). Mono input feeds both inputs of a
stereo plug-in and gives stereo output; otherwise the output has the input's channel count:
input channels beyond the plug-in's inputs are dropped, its extra inputs get silence, a mono
plug-in's output goes to every channel and channels beyond its outputs are silent.

Levels: output of 8, 16, 20 or 24 bits is rounded to the nearest step after TPDF dither of
+-1 step from a fixed seed, so that a render gives the same bytes every run; --no-dither rounds
without it. 32-bit integer output is rounded; float output is written as the plug-in gave it.
Samples beyond a fixed-point format's range are clipped to it, with a warning on standard
error. The summary line gives the output's peak in dBFS and the number of its samples at or
beyond full scale (magnitude 1 or more), both taken before rounding.

A regular OUTPUT, or one that does not exist yet, is written to a temporary file beside it and
renamed into place when complete, keeping the permission bits (and, where allowed, the owner) of
the file it replaces: on any failure an existing OUTPUT is left as it was. An existing OUTPUT
with no write permission bit is refused, also for root. A symbolic link is followed, through a
chain of them, to its file, which is replaced so; the link stays a link. Anything else (a
device, a FIFO, a terminal) and - are written straight into, never renamed over or removed;
where that cannot seek back (a pipe, a FIFO, a terminal), only wav, au, flac, ogg and opus can
be written, and WAV and AU say that their length is unknown (0xFFFFFFFF). With OUTPUT -, every
message goes to standard error. An OUTPUT that is INPUT itself, by any name or link, is refused
before anything is read. An INPUT that ends before its header says (cut short) is rendered as
far as it goes, with one warning line giving both frame counts.

Several inputs (-o DIR): a progress bar and a summary line for each file, then one summary
line for all. Two inputs that would write the same DIR/NAME.EXT, or an output that is one of
the inputs, are refused before anything is read (exit 2). An input that cannot be read
(exit 3) or whose output cannot be written (exit 4) is named on standard error and skipped:
the others are still rendered, and the exit status is that of the first such failure. Any
other failure (an option the input's format cannot take, a plug-in that does not load, an
unknown program or parameter, an interrupt) stops the run at once; files already written stay.

Settings apply in this order, wherever they stand on the command line: --bank, --program,
--preset, then each --set in the order given; every file and name is checked before any is
applied (a program's name after a bank's chunk once the plug-in holds it). Program files are the
.fxp and .fxb files hosts exchange, with parameter values or with a chunk, a VST 3 plug-in's
.vstpreset files (the format goes by the extension; a VST 3 plug-in has no banks), and a CLAP
plug-in's states (a CLAP plug-in has no banks either). One for another plug-in (another unique id
or class id), with another number of parameters or programs, short, corrupt, holding a value that
is not a finite number, or a chunk that the plug-in does not take, is refused (exit 9). Values
outside 0 to 1 are passed on as they stand, unlike those of --set, which takes each parameter's
range: they are what a plug-in answered when the file was saved. The files --save-preset and
--save-bank write appear, like OUTPUT, only when everything succeeded.

Exit codes:
  0    success
  1    unexpected internal failure
  2    bad command line: unknown option, missing operand, a value that is not a number, two
       inputs for one output name, an OUTPUT extension of no known format, OUTPUT the same
       file as INPUT, a format that cannot be written into a pipe, FIFO or terminal
  3    input file missing, unreadable, or not in a format libsndfile reads; cut short, with
       --strict
  4    output file, picture, program file or demo folder cannot be written or is read-only;
       the reader of a pipe went away
  5    plug-in binary not found or does not load
  6    plug-in binary has no VST 2 entry (VSTPluginMain or main), or a VST 3 module none of
       VST 3's (GetPluginFactory, ModuleEntry)
  7    plug-in entry returned null or no VST 2 effect; a VST 3 factory with no effect class,
       or whose effect could not be created, initialised or set up
  8    no such program or parameter in the plug-in
  9    preset or bank file missing, unreadable, corrupt, or not for this plug-in
  129  hung up (SIGHUP): no file written (with -o: the file being rendered), a stream stops
       where it is
  130  interrupted (SIGINT, Ctrl-C): the same
  143  terminated (SIGTERM): the same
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

// A number from 0, checked against the parameter's range once the plug-in says which it is.
ParameterSetting parameterSetting(const std::string& text) {
    const size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) usage("--set " + text + ": expected NAME=VALUE");
    const std::string value = text.substr(eq + 1);
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != 0 || !std::isfinite(v) || v < 0.0 ||
        v > std::numeric_limits<float>::max())
        usage("--set " + text + ": " + (value.empty() ? "no value" : value) +
              " is not a number from 0");
    return {text.substr(0, eq), static_cast<float>(v), text};
}

}  // namespace

const char* helpText() { return kHelp; }

void checkRange(const ParameterSetting& setting, double largest) {
    if (static_cast<double>(setting.value) > largest)
        usage("--set " + setting.text + ": " + setting.text.substr(setting.key.size() + 1) +
              " is not a number from 0 to " + shortNumber(largest));
}

Options parseOptions(int argc, char** argv) {
    Options o;
    std::vector<std::string> operands;
    bool list = false, demo = false, help = false, version = false, optionsEnded = false;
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
        } else if (arg == "--version") {
            flag();
            version = true;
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
        } else if (arg == "--thumbnails") {
            o.thumbnailDir = value();
            if (o.thumbnailDir.empty()) usage("--thumbnails: missing its folder");
        } else if (arg == "--plugin") {
            o.pluginPath = value();
            if (o.pluginPath.empty()) usage("--plugin: missing its path");
        } else if (arg == "--program") {
            o.settings.program = value();
            if (o.settings.program.empty()) usage("--program: missing its number or name");
        } else if (arg == "--bank" || arg == "--preset" || arg == "--save-preset" ||
                   arg == "--save-bank") {
            std::string& file = arg == "--bank"          ? o.settings.bank
                                : arg == "--preset"      ? o.settings.preset
                                : arg == "--save-preset" ? o.savePreset
                                                         : o.saveBank;
            file = value();
            if (file.empty()) usage(arg + ": missing its file");
        } else if (arg == "--set") {
            o.settings.parameters.push_back(parameterSetting(value()));
        } else if (arg == "--tempo") {
            o.transport.tempo = number(arg, value(), 1.0, 999.0);
        } else if (arg == "--start-bar") {
            o.transport.startBar = integer(arg, value(), 1, 100000);
        } else if (arg == "--no-transport") {
            flag();
            o.transport.present = false;
        } else if (arg == "--block") {
            o.block = static_cast<int32_t>(integer(arg, value(), 1, 65536));
        } else if (arg == "--tail") {
            o.tail = number(arg, value(), 0.0, 3600.0);
        } else if (arg == "--rate") {
            o.rate = static_cast<int>(integer(arg, value(), 8000, 384000));
        } else if (arg == "--no-dither") {
            flag();
            o.dither = false;
        } else if (arg == "-o" || arg == "--output-dir") {
            o.outputDir = value();
            if (o.outputDir.empty()) usage(arg + ": missing its folder");
        } else if (arg == "--format") {
            o.format = value();
        } else if (arg == "--bits") {
            o.bits = value();
        } else if (arg == "--plot") {
            o.plot = value();
            if (o.plot.empty()) usage("--plot: missing its file");
        } else if (arg == "--strict") {
            flag();
            o.strict = true;
        } else {
            usage(arg + ": unknown option");
        }
    }

    if (help || version) {
        o.mode = help ? Options::Mode::help : Options::Mode::version;
        return o;
    }
    if (list && demo) usage("--list and --demo: choose one");
    if (list || demo) {
        const char* mode = list ? "--list" : "--demo";
        if (!operands.empty()) usage(std::string(mode) + " takes no files: " + operands[0]);
        if (!o.outputDir.empty()) usage(std::string(mode) + " and -o: -o is for rendering files");
        if (!o.plot.empty()) usage(std::string(mode) + " and --plot: --plot is for one render");
        if (list && !o.thumbnailDir.empty()) usage("--thumbnails is for --demo");
        if (demo && (!o.format.empty() || !o.bits.empty()))
            usage("--demo writes 16-bit WAV files: --format and --bits do not apply");
        if (demo && !o.settings.preset.empty())
            usage("--demo plays the plug-in's programs: --preset does not apply (--bank does)");
        if (demo && (!o.savePreset.empty() || !o.saveBank.empty()))
            usage("--demo writes no program files: --save-preset and --save-bank do not apply");
        o.mode = list ? Options::Mode::list : Options::Mode::demo;
        return o;
    }
    if (!o.thumbnailDir.empty()) usage("--thumbnails is for --demo");
    if (!o.outputDir.empty()) {
        if (operands.empty()) usage("-o " + o.outputDir + ": missing the INPUT files");
        for (const std::string& input : operands)
            if (input == "-") usage("-o takes files: standard input (-) has no name to write");
        if (!o.plot.empty()) usage("-o and --plot: --plot is for one render");
        if (!o.savePreset.empty() || !o.saveBank.empty())
            usage("-o and --save-preset or --save-bank: save with one render or without INPUT");
        o.inputs = operands;
        o.mode = Options::Mode::batch;
        return o;
    }
    if (operands.empty() && (!o.savePreset.empty() || !o.saveBank.empty())) {
        if (!o.plot.empty()) usage("--plot is for a render: give INPUT and OUTPUT");
        o.mode = Options::Mode::save;
        return o;
    }
    if (operands.size() != 2)
        usage(operands.empty()       ? "missing INPUT and OUTPUT"
              : operands.size() == 1 ? "missing OUTPUT after " + operands[0]
                                     : "too many files: " + operands[2] +
                                           " (several inputs go into a folder: -o DIR)");
    o.input = operands[0];
    o.output = operands[1];
    if (o.output == "-" && o.plot == "-") usage("OUTPUT and --plot: only one can be -");
    return o;
}

}  // namespace render
