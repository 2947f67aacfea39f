// --rate: the plug-in runs at the rate asked for, the input converted to it first, the output
// written at it, as long as the input lasts at that rate, with the input's pitch.
#include <cmath>
#include <sstream>

#include "RendererSupport.h"

namespace render_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> sine(int64_t frames, int rate, double frequency, double amplitude) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        s[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * i / rate));
    return s;
}

// The frequency of a sine from its upward zero crossings, placed between samples, over
// [from, to) of one channel.
double frequencyOf(const Audio& a, int channel, int64_t from, int64_t to) {
    std::vector<double> crossings;
    for (int64_t i = from + 1; i < to; ++i) {
        const double x0 = a.samples[(i - 1) * a.info.channels + channel];
        const double x1 = a.samples[i * a.info.channels + channel];
        if (x0 < 0.0 && x1 >= 0.0) crossings.push_back(i - 1 + x0 / (x0 - x1));
    }
    if (crossings.size() < 2) return 0.0;
    return (crossings.size() - 1) * a.info.samplerate / (crossings.back() - crossings.front());
}

double peakOf(const Audio& a, int64_t from, int64_t to) {
    double peak = 0.0;
    for (int64_t i = from * a.info.channels; i < to * a.info.channels; ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(a.samples[i])));
    return peak;
}

struct RateCase {
    int inputRate;
    int64_t inputFrames;
    const char* rate;
    const char* tail;
    int64_t frames;  // the output's
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.inputFrames << " frames at " << c.inputRate << " Hz to " << c.rate << " Hz";
}

class Rate : public RendererTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(Rate, PluginAndOutputRunAtItWithTheInputsLengthAndPitch) {
    const RateCase& c = GetParam();
    // A 1 kHz tone, where every rate here has room for it.
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, c.inputRate,
               sine(c.inputFrames, c.inputRate, 1000.0, 0.5));
    const std::string log = path("probe.log");
    const Outcome r = run({"--plugin", PROBE_PLUGIN, "--rate", c.rate, "--tail", c.tail,
                           path("in.wav"), path("out.wav")},
                          {"BRAKVANE_PROBE_LOG=" + log});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(": " + std::to_string(c.frames) + " frames"), std::string::npos) << r.out;

    // The plug-in was told the rate, and so was every block's time information.
    std::istringstream calls(testing_support::readFile(log));
    const double rate = std::stod(c.rate);
    int blocks = 0;
    bool told = false;
    for (std::string line; std::getline(calls, line);) {
        told = told || line == std::string("rate ") + c.rate;
        double samplePos = 0, blockRate = 0;
        int frames = 0;
        if (std::sscanf(line.c_str(), "block %d %lf %lf", &frames, &samplePos, &blockRate) == 3) {
            ++blocks;
            EXPECT_EQ(blockRate, rate) << line;
        }
    }
    EXPECT_TRUE(told) << "no \"rate " << c.rate << "\" in the probe's log";
    EXPECT_GT(blocks, 0);

    const Audio out = readAudio(path("out.wav"));
    EXPECT_EQ(out.info.samplerate, static_cast<int>(rate));
    EXPECT_EQ(out.info.channels, 2);
    ASSERT_EQ(out.frames(), c.frames);
    // Away from the ends, where the converter's filter meets the silence around the file.
    const int64_t inputEnd = std::llround(c.inputFrames * rate / c.inputRate);
    const int64_t from = out.info.samplerate / 50, to = inputEnd - out.info.samplerate / 50;
    for (int channel : {0, 1})
        EXPECT_NEAR(frequencyOf(out, channel, from, to), 1000.0, 0.01) << "channel " << channel;
    EXPECT_NEAR(peakOf(out, from, to), 0.5, 0.005);
    if (c.frames > inputEnd) {
        EXPECT_LT(peakOf(out, inputEnd + 400, c.frames), 1e-4) << "the tail is silent";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Rate,
                         ::testing::Values(RateCase{44100, 22050, "48000", "0", 24000},
                                           RateCase{48000, 24000, "44100", "0", 22050},
                                           RateCase{44100, 10000, "96000", "0", 21769},
                                           RateCase{96000, 30000, "8000", "0", 2500},
                                           RateCase{44100, 9000, "48000", "0.1", 9796 + 4800},
                                           RateCase{22050, 5000, "22050", "0", 5000}));

TEST_F(RendererTest, RateOfTheInputItselfChangesNothing) {
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, testSignal(2, 3000, 9));
    ASSERT_EQ(run({"--plugin", PROBE_PLUGIN, path("in.wav"), path("plain.wav")}).code, 0);
    ASSERT_EQ(
        run({"--plugin", PROBE_PLUGIN, "--rate", "44100", path("in.wav"), path("same.wav")}).code,
        0);
    EXPECT_TRUE(testing_support::readFile(path("plain.wav")) ==
                testing_support::readFile(path("same.wav")));
}

// Rates out of bounds, or too far from the input's for the converter: the usage code, one line
// naming the value, nothing written.
struct BadRate {
    const char* rate;
    int inputRate;
    const char* says;
};

void PrintTo(const BadRate& c, std::ostream* os) { *os << c.rate << " from " << c.inputRate; }

class BadRates : public RendererTest, public ::testing::WithParamInterface<BadRate> {};

TEST_P(BadRates, AreRefusedBeforeAnythingIsWritten) {
    const BadRate& c = GetParam();
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, c.inputRate,
               testSignal(1, 100, 4));
    const Outcome r =
        run({"--plugin", PROBE_PLUGIN, "--rate", c.rate, path("in.wav"), path("out.wav")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind(std::string("brakvane-render: --rate ") + c.rate + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"in.wav"});
}

INSTANTIATE_TEST_SUITE_P(Values, BadRates,
                         ::testing::Values(BadRate{"7999", 44100, "not from 8000 to 384000"},
                                           BadRate{"384001", 44100, "not from 8000 to 384000"},
                                           BadRate{"48k", 44100, "not a whole number"},
                                           BadRate{"44100.5", 44100, "not a whole number"},
                                           BadRate{"", 44100, "not a whole number"},
                                           BadRate{"96000", 300, "300 Hz cannot be converted"},
                                           BadRate{"384000", 1000, "1000 Hz cannot be"}));

}  // namespace
}  // namespace render_test
