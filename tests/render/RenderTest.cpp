// brakvane-render run as a process: its output against the same plug-in driven directly, the
// host's time information and call order as the probe plug-in saw them, the settings, the
// formats and the channel counts it writes.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <sstream>

#include "Identity.h"
#include "ParameterTable.h"
#include "RendererSupport.h"

namespace render_test {
namespace {

// What a DAW does with the plug-in for a render, written out here without the renderer's code.
std::vector<float> renderDirectly(const std::string& pluginPath, const Audio& input,
                                  int32_t program, int32_t parameter, float value, double tempo,
                                  int64_t startBar, int32_t block, int64_t tailFrames) {
    std::srand(1);  // as the renderer does, for plug-ins that draw from rand()
    std::string error;
    auto plugin = vsthost::Plugin::load(pluginPath, &error);
    if (!plugin) {
        ADD_FAILURE() << error;
        return {};
    }
    const double rate = input.info.samplerate;
    plugin->open();
    plugin->setSampleRate(static_cast<float>(rate));
    plugin->setBlockSize(block);
    plugin->setProgram(program);
    plugin->setParameter(parameter, value);
    plugin->resume();
    plugin->startProcess();
    const int64_t total = input.frames() + tailFrames;
    std::vector<float> in[2] = {std::vector<float>(block), std::vector<float>(block)};
    std::vector<float> out[2] = {std::vector<float>(block), std::vector<float>(block)};
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    std::vector<float> result;
    for (int64_t frame = 0; frame < total; frame += block) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, total - frame));
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < n; ++i)
                in[c][i] = frame + i < input.frames() ? input.samples[(frame + i) * 2 + c] : 0.0f;
        plugin->timeInfo = expectedTimeInfo(tempo, startBar, rate, frame);
        plugin->processReplacing(inputs, outputs, n);
        for (int32_t i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c) result.push_back(out[c][i]);
    }
    plugin->stopProcess();
    plugin->suspend();
    return result;
}

struct DirectCase {
    const char* plugin;
    const char* program;  // as given to the renderer
    int32_t programIndex;
    const char* parameter;
    int32_t parameterIndex;
};

void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.plugin; }

class RenderMatchesDirectHosting : public RendererTest,
                                   public ::testing::WithParamInterface<DirectCase> {};

TEST_P(RenderMatchesDirectHosting, SampleForSample) {
    const DirectCase& c = GetParam();
    const int rate = 48000;
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, rate, testSignal(2, 20000, 7));
    const Outcome r = run({"--plugin", c.plugin, "--program", c.program, "--set",
                           std::string(c.parameter) + "=0.7", "--tempo", "93", "--start-bar", "5",
                           "--block", "300", "--tail", "0.1", path("in.wav"), path("out.wav")});
    ASSERT_EQ(r.code, 0) << r.err;

    const Audio input = readAudio(path("in.wav"));
    const Audio output = readAudio(path("out.wav"));
    const std::vector<float> direct =
        renderDirectly(c.plugin, input, c.programIndex, c.parameterIndex, 0.7f, 93.0, 5, 300, 4800);
    EXPECT_EQ(output.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(output.samples.size(), direct.size());
    double energy = 0.0;
    for (size_t i = 0; i < direct.size(); ++i) {
        ASSERT_EQ(output.samples[i], direct[i]) << "sample " << i;
        energy += direct[i] * direct[i];
    }
    EXPECT_GT(energy, 0.0) << "the comparison saw only silence";
}

INSTANTIATE_TEST_SUITE_P(Plugins, RenderMatchesDirectHosting,
                         ::testing::Values(DirectCase{BRAKVANE_PLUGIN, "Funky", 1, "Q", 1},
                                           DirectCase{PROBE_PLUGIN, "1", 1, "gain", 0}),
                         [](const auto& info) { return info.index == 0 ? "Brakvane" : "Probe"; });

// One render through the probe, and what the probe was told.
struct TransportCase {
    double tempo;
    int64_t startBar;
    int32_t block;
    int rate;
    int64_t frames;
    const char* tail;
    int64_t tailFrames;
};

void PrintTo(const TransportCase& c, std::ostream* os) {
    *os << c.tempo << " BPM from bar " << c.startBar << ", blocks of " << c.block << " at "
        << c.rate << " Hz, " << c.frames << " frames and " << c.tail << " s of tail";
}

class TimeInformation : public RendererTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(TimeInformation, AdvancesBlockByBlockLikeA44Host) {
    const TransportCase& c = GetParam();
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, c.rate,
               testSignal(1, c.frames, 3));
    const std::string log = path("probe.log");
    char tempo[32];
    std::snprintf(tempo, sizeof tempo, "%.17g", c.tempo);
    const Outcome r =
        run({"--plugin", PROBE_PLUGIN, "--program", "half/gain: X?", "--set", "1=0.25", "--tempo",
             tempo, "--start-bar", std::to_string(c.startBar), "--block", std::to_string(c.block),
             "--tail", c.tail, path("in.wav"), path("out.wav")},
            {"BRAKVANE_PROBE_LOG=" + log});
    ASSERT_EQ(r.code, 0) << r.err;

    // The set-up and the end, in a DAW's order; blocks in between.
    std::vector<std::string> calls, blocks;
    for (const std::string& line : lines(testing_support::readFile(log)))
        (line.compare(0, 6, "block ") == 0 ? blocks : calls).push_back(line);
    const std::vector<std::string> expectedCalls = {"open",
                                                    "rate " + std::to_string(c.rate),
                                                    "blocksize " + std::to_string(c.block),
                                                    "program 1",
                                                    "param 1 0.25",
                                                    "resume",
                                                    "start",
                                                    "stop",
                                                    "suspend",
                                                    "close"};
    EXPECT_EQ(calls, expectedCalls);

    const int64_t total = c.frames + c.tailFrames;
    ASSERT_EQ(static_cast<int64_t>(blocks.size()), (total + c.block - 1) / c.block);
    int64_t frame = 0;
    for (const std::string& line : blocks) {
        SCOPED_TRACE(line);
        int frames = 0, numerator = 0, denominator = 0, flags = 0;
        double samplePos = 0, rate = 0, ppq = 0, tempo = 0, barStart = 0;
        ASSERT_EQ(
            std::sscanf(line.c_str(), "block %d %lf %lf %lf %lf %lf %d %d %d", &frames, &samplePos,
                        &rate, &ppq, &tempo, &barStart, &numerator, &denominator, &flags),
            9);
        const VstTimeInfo want = expectedTimeInfo(c.tempo, c.startBar, c.rate, frame);
        EXPECT_EQ(frames, std::min<int64_t>(c.block, total - frame));
        EXPECT_EQ(samplePos, want.samplePos);
        EXPECT_EQ(rate, c.rate);
        EXPECT_NEAR(ppq, want.ppqPos, 1e-9);
        EXPECT_EQ(tempo, c.tempo);
        EXPECT_EQ(barStart, want.barStartPos);
        EXPECT_LE(barStart, ppq);
        EXPECT_LT(ppq, barStart + 4.0);
        EXPECT_EQ(numerator, 4);
        EXPECT_EQ(denominator, 4);
        EXPECT_EQ(flags, want.flags);
        frame += frames;
    }
    EXPECT_EQ(frame, total);
    EXPECT_EQ(readAudio(path("out.wav")).frames(), total);
}

INSTANTIATE_TEST_SUITE_P(
    Transports, TimeInformation,
    ::testing::Values(TransportCase{120.0, 1, 512, 44100, 5000, "0", 0},
                      // Bars of 16000 frames, blocks of 400: blocks start exactly on bar lines.
                      TransportCase{120.0, 1, 400, 8000, 33000, "0", 0},
                      TransportCase{97.5, 3, 333, 48000, 7000, "0.01", 480},
                      TransportCase{140.0, 17, 64, 22050, 1000, "0.5", 11025}));

// Without a transport every request for time information is answered with null, block by block.
class NoTransport : public RendererTest {};

TEST_F(NoTransport, EveryBlockGetsNoTimeInformation) {
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, testSignal(2, 1000, 5));
    const std::string log = path("probe.log");
    const Outcome r = run({"--plugin", PROBE_PLUGIN, "--no-transport", "--tempo", "90", "--block",
                           "300", path("in.wav"), path("out.wav")},
                          {"BRAKVANE_PROBE_LOG=" + log});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> blocks;
    for (const std::string& line : lines(testing_support::readFile(log)))
        if (line.compare(0, 6, "block ") == 0) blocks.push_back(line);
    const std::vector<std::string> expected = {"block 300 none", "block 300 none", "block 300 none",
                                               "block 100 none"};
    EXPECT_EQ(blocks, expected);
}

// The same settings spelt differently give the same plug-in state; --list shows it.
class Settings : public RendererTest {
protected:
    std::string listing(const std::vector<std::string>& settings) {
        std::vector<std::string> args = {"--list"};
        args.insert(args.end(), settings.begin(), settings.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
};

TEST_F(Settings, ProgramByNameAndByNumberAgree) {
    const std::string byNumber = listing({"--program", "1"});
    EXPECT_EQ(listing({"--program", "Funky"}), byNumber);
    EXPECT_EQ(listing({"--program", "fUNKY"}), byNumber);
    EXPECT_NE(listing({"--program", "0"}), byNumber);
    EXPECT_NE(byNumber.find("*   1  Funky"), std::string::npos) << byNumber;
    // Funky's cutoff.
    EXPECT_TRUE(std::regex_search(byNumber, std::regex("\n +0 +Freq +0\\.095000 ")));
}

TEST_F(Settings, SetReachesTheParameterByNameOrIndexAfterTheProgram) {
    const std::string byName =
        listing({"--set", "filter type=0.9", "--set", "Q=0.7", "--program", "Scr1"});
    EXPECT_EQ(listing({"--program", "0", "--set", "6=0.9", "--set", "1=0.7"}), byName);
    EXPECT_TRUE(std::regex_search(byName, std::regex("\n +6 +Filter Type +0\\.900000 "))) << byName;
    EXPECT_TRUE(std::regex_search(byName, std::regex("\n +1 +Q +0\\.700000 "))) << byName;
    // Scr1's own cutoff is still there.
    EXPECT_TRUE(std::regex_search(byName, std::regex("\n +0 +Freq +0\\.480000 ")));
}

// The rows of --list's parameter table: index, name, value.
struct Row {
    std::string index, name, value;
};
std::vector<Row> parameterRows(const std::string& listing) {
    std::vector<Row> rows;
    const std::regex row("^ +([0-9]+)  (.+?) +(-?[0-9]+\\.[0-9]{6})(  .*)?$");
    for (const std::string& line : lines(listing.substr(listing.find("\nParameters ("))))
        if (std::smatch m; std::regex_match(line, m, row)) rows.push_back({m[1], m[2], m[3]});
    return rows;
}

std::string unspacedLowerCase(const std::string& name) {
    std::string key;
    for (char c : name)
        if (c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string upperCase(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Every name that --list shows finds its parameter, in any case, with its spaces or without.
TEST_F(Settings, EveryListedNameSetsItsParameterInAnyCaseWithOrWithoutSpaces) {
    const std::vector<Row> rows = parameterRows(listing({}));
    ASSERT_EQ(rows.size(), static_cast<size_t>(kNumParams));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string byIndex = listing({"--set", r.index + "=0.123"});
        EXPECT_EQ(listing({"--set", r.name + "=0.123"}), byIndex);
        EXPECT_EQ(listing({"--set", upperCase(r.name) + "=0.123"}), byIndex);
        EXPECT_EQ(listing({"--set", unspacedLowerCase(r.name) + "=0.123"}), byIndex);
    }
}

// The forms a user types, on a render: the output is the same as with the index.
TEST_F(Settings, NamesAsTypedRenderAsTheirIndex) {
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, testSignal(2, 44100, 7));
    const struct {
        const char* byName;
        const char* byIndex;
    } cases[] = {
        {"Bit Crusher=0.3", "4=0.3"},   {"bitcrusher=0.3", "4=0.3"}, {"beat=0.5", "9=0.5"},
        {" Filter Type =0.9", "6=0.9"}, {"ScrDry=1", "23=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byName);
        const Outcome byName =
            run({"-q", "--program", "Funky", "--set", c.byName, path("in.wav"), path("a.wav")});
        const Outcome byIndex =
            run({"-q", "--program", "Funky", "--set", c.byIndex, path("in.wav"), path("b.wav")});
        ASSERT_EQ(byName.code, 0) << byName.err;
        ASSERT_EQ(byIndex.code, 0) << byIndex.err;
        EXPECT_EQ(readAudio(path("a.wav")).samples, readAudio(path("b.wav")).samples);
    }
}

// --set takes each parameter's range, the one its LV2 port gives: 0 to 1, Release 0 to 2 (a
// program sets it to twice the Sens); a value past it is refused with the range, before playing.
TEST_F(Settings, SetTakesEachParametersRangeAndRefusesWhatLiesPastIt) {
    const struct {
        const char* setting;
        int code;
        const char* shows;  // the parameter's row, or the message
    } cases[] = {
        {"release=1.25", 0, "\n +12 +Release +1\\.250000 "},
        {"Release=2", 0, "\n +12 +Release +2\\.000000 "},
        {"12=0", 0, "\n +12 +Release +0\\.000000 "},
        {"release=2.001", 2, "--set release=2.001: 2.001 is not a number from 0 to 2"},
        {"attack=1.25", 2, "--set attack=1.25: 1.25 is not a number from 0 to 1"},
        {"sens=1", 0, "\n +2 +Sens +1\\.000000 "},
        {"sens=1.5", 2, "1.5 is not a number from 0 to 1"},
        {"freq=1.0001", 2, "1.0001 is not a number from 0 to 1"},
        {"freq=-0.1", 2, "-0.1 is not a number from 0"},
        {"freq=1e39", 2, "1e39 is not a number from 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const Outcome r = run({"--list", "--set", c.setting});
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == 0)
            EXPECT_TRUE(std::regex_search(r.out, std::regex(c.shows))) << r.out;
        else
            EXPECT_NE(r.err.find(c.shows), std::string::npos) << r.err;
    }
    // Another plug-in's parameters take 0 to 1.
    const Outcome other = run({"--list", "--plugin", PROBE_PLUGIN, "--set", "0=1.25"});
    EXPECT_EQ(other.code, 2) << other.err;
}

// A name spelt as the plug-in spells it (in any case) wins over one whose letters only match;
// letters that match two names find neither.
TEST_F(Settings, ANameSpeltSoWinsOverOneOfTheSameLetters) {
    const auto valueOf = [&](const std::string& setting, const std::string& name) {
        for (const Row& r : parameterRows(listing({"--plugin", PROBE_PLUGIN, "--set", setting})))
            if (r.name == name) return r.value;
        return std::string("none");
    };
    EXPECT_EQ(valueOf("tone=0.25", "Tone"), "0.250000");
    EXPECT_EQ(valueOf("tone=0.25", "T one"), "0.500000");
    EXPECT_EQ(valueOf("T ONE=0.25", "T one"), "0.250000");
    EXPECT_EQ(valueOf("T ONE=0.25", "Tone"), "0.500000");
    const Outcome both = run({"--list", "--plugin", PROBE_PLUGIN, "--set", "to ne=0.25"});
    EXPECT_EQ(both.code, 8);
    EXPECT_NE(both.err.find("more than one parameter of that name: Tone, T one"), std::string::npos)
        << both.err;
}

TEST_F(Settings, ListShowsTheIdentity) {
    const std::string text = listing({});
    const uint32_t id = static_cast<uint32_t>(identity::kUniqueId);
    char idText[32];
    std::snprintf(idText, sizeof idText, "%c%c%c%c (0x%08X)", id >> 24, id >> 16 & 255,
                  id >> 8 & 255, id & 255, id);
    const FactoryPreset& last = std::end(kFactoryPresets)[-1];
    char lastProgram[64];
    std::snprintf(lastProgram, sizeof lastProgram, "%5d  %s", last.program, last.name);
    const std::string lines[] = {
        std::string("name        ") + identity::kEffectName,
        std::string("vendor      ") + identity::kVendor,
        std::string("product     ") + identity::kProductName,
        "version     " + std::to_string(identity::kVendorVersion),
        std::string("unique id   ") + idText,
        "inputs      2",
        "outputs     2",
        "Programs (" + std::to_string(kNumPrograms),
        "Parameters (" + std::to_string(kNumParams) + ")",
        lastProgram,
    };
    for (const std::string& line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Formats: the output keeps the input's format and depth unless told otherwise; lossless
// formats give the probe's pass-through back sample for sample when not dithered.
struct FormatCase {
    const char* name;
    int inputFormat;
    const char* output;
    std::vector<std::string> options;
    int expectedFormat;
    double tolerance;  // negative: lossy, samples not compared
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class OutputFormats : public RendererTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OutputFormats, FollowTheInputUnlessTold) {
    const FormatCase& c = GetParam();
    writeAudio(path("in"), c.inputFormat, 2, 44100, testSignal(2, 3000, 11));
    std::vector<std::string> args = {"--plugin", PROBE_PLUGIN, "--no-dither"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path("in"));
    args.push_back(path(c.output));
    const Outcome r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no progress bar when standard error is not a terminal";
    EXPECT_NE(r.out.find(path(c.output) + ": 3000 frames"), std::string::npos) << r.out;

    const Audio in = readAudio(path("in")), out = readAudio(path(c.output));
    EXPECT_EQ(out.info.format, c.expectedFormat) << std::hex << out.info.format;
    EXPECT_EQ(out.info.samplerate, 44100);
    ASSERT_EQ(out.frames(), 3000);
    if (c.tolerance < 0) return;
    for (size_t i = 0; i < in.samples.size(); ++i)
        ASSERT_NEAR(out.samples[i], in.samples[i], c.tolerance) << "sample " << i;
}

const FormatCase kFormatCases[] = {
    {"Wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0},
    {"Aiff24",
     SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
     "out.aif",
     {},
     SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
     0},
    {"NoExtensionKeepsTheInputFormat",
     SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
     "out",
     {},
     SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
     0},
    {"FloatIntoFlacBecomes24Bit",
     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
     "out.flac",
     {},
     SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
     0},
    {"BitsFloat",
     SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
     "out.wav",
     {"--bits", "float"},
     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
     0},
    {"FormatAndBits",
     SF_FORMAT_WAV | SF_FORMAT_PCM_24,
     "out.data",
     {"--format", "aiff", "--bits", "16"},
     SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
     0},
    {"OggVorbis",
     SF_FORMAT_OGG | SF_FORMAT_VORBIS,
     "out.ogg",
     {},
     SF_FORMAT_OGG | SF_FORMAT_VORBIS,
     -1},
};

INSTANTIATE_TEST_SUITE_P(Formats, OutputFormats, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RendererTest, QuietPrintsNothing) {
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, testSignal(1, 100, 1));
    const Outcome r = run({"--quiet", "--plugin", PROBE_PLUGIN, path("in.wav"), path("out.wav")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out + r.err, "");
}

// Channels: mono feeds a stereo pair and gives stereo; otherwise the file's channel count, a mono
// plug-in heard on every channel, channels past the plug-in's outputs silent.
struct ChannelCase {
    int fileChannels;
    const char* io;            // the probe's inputs and outputs
    std::vector<int> sources;  // per output channel: the file channel it plays, -1 silence
};

void PrintTo(const ChannelCase& c, std::ostream* os) {
    *os << c.fileChannels << " channels through a probe of " << c.io;
}

class Channels : public RendererTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(Channels, MapBetweenFileAndPlugin) {
    const ChannelCase& c = GetParam();
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.fileChannels, 8000,
               testSignal(c.fileChannels, 700, 5));
    const Outcome r = run({"--plugin", PROBE_PLUGIN, path("in.wav"), path("out.wav")},
                          {std::string("BRAKVANE_PROBE_IO=") + c.io});
    ASSERT_EQ(r.code, 0) << r.err;
    const Audio in = readAudio(path("in.wav")), out = readAudio(path("out.wav"));
    const int channels = static_cast<int>(c.sources.size());
    ASSERT_EQ(out.info.channels, channels);
    ASSERT_EQ(out.frames(), 700);
    for (int64_t i = 0; i < 700; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            const int from = c.sources[ch];
            ASSERT_EQ(out.samples[i * channels + ch],
                      from < 0 ? 0.0f : in.samples[i * c.fileChannels + from])
                << "frame " << i << " channel " << ch;
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Channels,
                         ::testing::Values(ChannelCase{1, "2 2", {0, 0}},
                                           ChannelCase{2, "1 1", {0, 0}},
                                           ChannelCase{3, "2 2", {0, 1, -1}},
                                           ChannelCase{2, "2 4", {0, 1}}));

TEST_F(RendererTest, HelpDescribesEveryOptionAndExitCode) {
    const Outcome r = run({"--help"});
    ASSERT_EQ(r.code, 0);
    for (const char* option : {"-o, --output-dir DIR INPUT...",
                               "--list",
                               "--demo DIR",
                               "--plugin PATH",
                               "--program N|NAME",
                               "--set NAME=VALUE",
                               "--tempo BPM",
                               "--start-bar N",
                               "--block N",
                               "--tail SECONDS",
                               "--rate HZ",
                               "--format NAME",
                               "--bits B",
                               "--no-dither",
                               "--plot FILE",
                               "--strict",
                               "--quiet",
                               "--help",
                               "--version",
                               "--bank FILE",
                               "--preset FILE",
                               "--save-preset FILE",
                               "--save-bank FILE"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 129, 130, 143})
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\n  " + std::to_string(code) + " +\\w")))
            << code;
}

}  // namespace
}  // namespace render_test
