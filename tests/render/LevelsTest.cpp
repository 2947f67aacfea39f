// What the renderer does with levels: fixed-point output rounded by TPDF dither from a fixed
// seed (or exactly, with --no-dither), float output untouched, and the peak, the samples at full
// scale and the clipping that the summary and the warning report. The probe passes its input
// through times twice its Gain, so every output sample's ideal value is known.
#include <cmath>

#include "RendererSupport.h"

namespace render_test {
namespace {

// Samples as libsndfile's ints: a fixed-point file's steps in the top bits.
std::vector<int32_t> readInts(const std::string& path, SF_INFO* info = nullptr) {
    SF_INFO local{};
    SF_INFO& i = info ? *info : local;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &i);
    if (!f) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return {};
    }
    std::vector<int32_t> v(static_cast<size_t>(i.frames) * i.channels);
    v.resize(static_cast<size_t>(sf_readf_int(f, v.data(), i.frames)) * i.channels);
    sf_close(f);
    return v;
}

// A depth and a format that has it; the output follows the input's format.
struct Depth {
    const char* name;
    int format;
    int bits;
    int base;  // steps of the output around which the signal sits
};

void PrintTo(const Depth& d, std::ostream* os) { *os << d.name; }

const Depth kDepths[] = {
    {"Wav8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8, 20},
    {"Wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, 1000},
    {"Flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, -3000},
    {"Aiff24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24, 250000},
    {"Caf24", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 24, -7},
};

const char* extension(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV: return ".wav";
        case SF_FORMAT_FLAC: return ".flac";
        case SF_FORMAT_AIFF: return ".aif";
        default: return ".caf";
    }
}

// Stretches of a constant signal at a quarter, a half and three quarters of a step past a
// step, and on one, for a positive and a negative level: the input holds four times those
// steps, which the probe (Gain 0.125) turns into a quarter.
constexpr int64_t kStretch = 20000;
constexpr double kOffsets[] = {0.0, 0.25, 0.5, 0.75};

class Dither : public RendererTest, public ::testing::WithParamInterface<Depth> {
protected:
    std::string input() const { return path(std::string("in") + extension(GetParam().format)); }
    std::string output() const { return path(std::string("out") + extension(GetParam().format)); }

    // Ideal output values in steps, stretch by stretch; writes the input.
    std::vector<double> writeStretches() const {
        const Depth& d = GetParam();
        std::vector<int32_t> samples;
        std::vector<double> ideal;
        for (int sign : {1, -1})
            for (int j = 0; j < 4; ++j) {
                const int64_t steps = sign * 4 * d.base + j;
                ideal.push_back(static_cast<double>(steps) / 4.0);
                samples.insert(samples.end(), kStretch,
                               static_cast<int32_t>(steps * (int64_t{1} << (32 - d.bits))));
            }
        writeInts(input(), d.format, 1, 44100, samples);
        return ideal;
    }

    // The output's steps, left and right, from a render with extra options.
    Outcome render(const std::vector<std::string>& extra) const {
        std::vector<std::string> args = {"--plugin", PROBE_PLUGIN, "--set", "gain=0.125"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(input());
        args.push_back(output());
        return run(args);
    }
    std::vector<int64_t> steps() const {
        SF_INFO info{};
        const std::vector<int32_t> ints = readInts(output(), &info);
        EXPECT_EQ(info.format, GetParam().format) << std::hex << info.format;
        EXPECT_EQ(info.channels, 2);
        std::vector<int64_t> s;
        for (int32_t v : ints) s.push_back(v / (int64_t{1} << (32 - GetParam().bits)));
        return s;
    }
};

TEST_P(Dither, ErrorIsTriangularWithinOneStepOfTheGridWhateverTheSignal) {
    const std::vector<double> ideal = writeStretches();
    const Outcome r = render({});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<int64_t> out = steps();
    ASSERT_EQ(out.size(), ideal.size() * kStretch * 2);

    for (size_t s = 0; s < ideal.size(); ++s) {
        SCOPED_TRACE("stretch at " + std::to_string(ideal[s]) + " steps");
        // Per channel: the mean and the power of the error, and how left and right go together.
        double sum[2] = {0, 0}, square[2] = {0, 0}, product = 0;
        int64_t counts[3] = {0, 0, 0};  // one step down, on, one step up
        for (int64_t i = 0; i < kStretch; ++i) {
            const size_t at = (s * kStretch + i) * 2;
            const double e[2] = {out[at] - ideal[s], out[at + 1] - ideal[s]};
            for (int c = 0; c < 2; ++c) {
                // Dither within (-1, 1) step, then rounding within half a step.
                ASSERT_LT(std::fabs(e[c]), 1.5) << "sample " << at + c;
                sum[c] += e[c];
                square[c] += e[c] * e[c];
            }
            product += e[0] * e[1];
            if (ideal[s] == std::floor(ideal[s])) {
                ASSERT_LE(std::fabs(e[0]), 1.0) << "on the grid, within one step";
                ++counts[static_cast<int>(e[0]) + 1];
            }
        }
        for (int c = 0; c < 2; ++c) {
            const double mean = sum[c] / kStretch;
            // TPDF: no bias, and a power of a quarter step squared wherever the signal lies
            // (rounding alone gives from 0 to a quarter, rectangular dither a sixth to a third).
            EXPECT_NEAR(mean, 0.0, 0.02) << "channel " << c;
            EXPECT_NEAR(square[c] / kStretch - mean * mean, 0.25, 0.02) << "channel " << c;
        }
        EXPECT_NEAR(product / kStretch, 0.0, 0.02) << "each channel has dither of its own";
        if (ideal[s] == std::floor(ideal[s])) {
            // A sample on the grid moves a step with the chance of an eighth either way.
            EXPECT_NEAR(counts[0] / double(kStretch), 0.125, 0.015);
            EXPECT_NEAR(counts[2] / double(kStretch), 0.125, 0.015);
        }
    }
}

TEST_P(Dither, GivesTheSameBytesEveryRunAndAtEveryBlockSize) {
    writeStretches();
    ASSERT_EQ(render({}).code, 0);
    const std::string first = testing_support::readFile(output());
    for (const char* block : {"512", "97"}) {
        ASSERT_EQ(render({"--block", block}).code, 0);
        EXPECT_TRUE(testing_support::readFile(output()) == first) << "block " << block;
    }
    ASSERT_EQ(render({"--no-dither"}).code, 0);
    EXPECT_FALSE(testing_support::readFile(output()) == first) << "the dither changed nothing";
}

TEST_P(Dither, OffRoundsToTheNearestStepTiesToEven) {
    const std::vector<double> ideal = writeStretches();
    const Outcome r = render({"--no-dither"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<int64_t> out = steps();
    ASSERT_EQ(out.size(), ideal.size() * kStretch * 2);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<int64_t>(std::nearbyint(ideal[i / (2 * kStretch)])))
            << "sample " << i << " of ideal " << ideal[i / (2 * kStretch)];
}

INSTANTIATE_TEST_SUITE_P(Depths, Dither, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::string(info.param.name); });

// A sine that no fixed-point grid holds.
std::vector<float> offGrid(int channels, int64_t frames, double amplitude) {
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = static_cast<float>(
                amplitude * std::sin(0.0123 * (c + 1) * static_cast<double>(i) + 0.1));
    return s;
}

// Floating-point output, and 32-bit integer whose step lies below a float's resolution: no
// dither, the same samples every run, and no PEAK chunk, whose time stamp would change the bytes.
struct ExactCase {
    const char* name;
    int inputFormat;
    std::vector<std::string> options;
    const char* output;
    int expectedFormat;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class UnditheredOutput : public RendererTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(UnditheredOutput, HoldsThePluginsSamplesExactlyOrRounded) {
    const ExactCase& c = GetParam();
    const std::vector<float> signal = offGrid(2, 5000, 0.8);
    writeAudio(path("in"), c.inputFormat, 2, 44100, signal);
    std::vector<std::string> args = {"--plugin", PROBE_PLUGIN};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path("in"));
    args.push_back(path(c.output));
    const Outcome r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string bytes = testing_support::readFile(path(c.output));
    EXPECT_EQ(bytes.find("PEAK"), std::string::npos);

    SF_INFO info{};
    const std::vector<int32_t> ints = readInts(path(c.output), &info);
    EXPECT_EQ(info.format, c.expectedFormat) << std::hex << info.format;
    const Audio out = readAudio(path(c.output));
    ASSERT_EQ(out.samples.size(), signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        if ((c.expectedFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_32)
            ASSERT_EQ(ints[i], static_cast<int32_t>(std::nearbyint(signal[i] * 0x1p31)))
                << "sample " << i;
        else
            ASSERT_EQ(out.samples[i], signal[i]) << "sample " << i;
    }

    ASSERT_EQ(run(args).code, 0);
    EXPECT_TRUE(testing_support::readFile(path(c.output)) == bytes) << "differs from run to run";
}

INSTANTIATE_TEST_SUITE_P(Formats, UnditheredOutput,
                         ::testing::Values(ExactCase{"WavFloat",
                                                     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                                     {},
                                                     "out.wav",
                                                     SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                                           ExactCase{"WavDouble",
                                                     SF_FORMAT_WAV | SF_FORMAT_DOUBLE,
                                                     {},
                                                     "out.wav",
                                                     SF_FORMAT_WAV | SF_FORMAT_DOUBLE},
                                           ExactCase{"AiffFloat",
                                                     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                                     {"--bits", "float"},
                                                     "out.aif",
                                                     SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
                                           ExactCase{"Wav32",
                                                     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                                     {"--bits", "32"},
                                                     "out.wav",
                                                     SF_FORMAT_WAV | SF_FORMAT_PCM_32}),
                         [](const auto& info) { return std::string(info.param.name); });

// The summary's peak and count, and the warning, for inputs of known levels.
struct LevelCase {
    const char* name;
    std::vector<float> frames;  // stereo
    const char* gain;           // the probe's; 0.5 passes the input as it is
    std::vector<std::string> options;
    const char* output;
    const char* levels;          // the summary's end
    int64_t clipped;             // 0: no warning
    int bits;                    // of a fixed-point output; 0: float, which holds the input doubled
    std::vector<int32_t> steps;  // of a fixed-point output
    int tolerance;               // in steps: 1 where dithered
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class Levels : public RendererTest, public ::testing::WithParamInterface<LevelCase> {};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_P(Levels, SummaryAndWarningTellThePeakAndTheClipping) {
    const LevelCase& c = GetParam();
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 8000, c.frames);
    std::vector<std::string> args = {"--plugin", PROBE_PLUGIN, "--set",
                                     std::string("gain=") + c.gain};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path("in.wav"));
    args.push_back(path(c.output));
    const Outcome r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;

    const std::string out = path(c.output);
    EXPECT_EQ(r.out.rfind(out + ": " + std::to_string(c.frames.size() / 2) + " frames, ", 0), 0u)
        << r.out;
    EXPECT_TRUE(endsWith(r.out, std::string(", ") + c.levels + "\n")) << r.out;
    if (c.clipped == 0) {
        EXPECT_EQ(r.err, "");
    } else {
        const std::string peak =
            std::string(c.levels).substr(5, std::string(c.levels).find(',') - 5);
        EXPECT_EQ(r.err, "brakvane-render: warning: " + out + ": " + std::to_string(c.clipped) +
                             (c.clipped == 1 ? " sample" : " samples") + " clipped to the " +
                             std::to_string(c.bits) + "-bit range (peak " + peak +
                             "); lower the level or write floating point\n");
    }
    if (c.bits == 0) {
        const Audio a = readAudio(out);
        const float gain = 2.0f * std::stof(c.gain);
        ASSERT_EQ(a.samples.size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(a.samples[i], gain * c.frames[i]) << "sample " << i;
        return;
    }
    const std::vector<int32_t> ints = readInts(out);
    ASSERT_EQ(ints.size(), c.steps.size());
    for (size_t i = 0; i < ints.size(); ++i)
        EXPECT_NEAR(ints[i] >> (32 - c.bits), c.steps[i], c.tolerance) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Levels,
    ::testing::Values(LevelCase{"Silence",
                                std::vector<float>(200, 0.0f),
                                "0.5",
                                {},
                                "out.wav",
                                "peak -inf dBFS, 0 samples at or beyond full scale",
                                0,
                                0,
                                {},
                                0},
                      LevelCase{"HalfScale",
                                {0.25f, -0.5f, 0.125f, 0.0f},
                                "0.5",
                                {},
                                "out.wav",
                                "peak -6.02 dBFS, 0 samples at or beyond full scale",
                                0,
                                0,
                                {},
                                0},
                      LevelCase{"HotIntoFloatKeepsItAll",
                                {0.75f, -0.3f, -0.75f, 0.5f, 0.4f, 0.1f},
                                "1",
                                {},
                                "out.wav",
                                "peak +3.52 dBFS, 3 samples at or beyond full scale",
                                0,
                                0,
                                {},
                                0},
                      LevelCase{"HotInto16BitClips",
                                {0.75f, -0.3f, -0.75f, 0.5f, 0.4f, 0.1f},
                                "1",
                                {"--bits", "16", "--no-dither"},
                                "out.wav",
                                "peak +3.52 dBFS, 3 samples at or beyond full scale",
                                3,
                                16,
                                {32767, -19661, -32768, 32767, 26214, 6554},
                                0},
                      // Dither cannot bring a sample this far past full scale back into the range.
                      LevelCase{"HotInto16BitDitheredClipsTheSame",
                                {0.75f, -0.3f, -0.75f, 0.25f},
                                "1",
                                {"--bits", "16"},
                                "out.flac",
                                "peak +3.52 dBFS, 2 samples at or beyond full scale",
                                2,
                                16,
                                {32767, -19661, -32768, 16384},
                                1},
                      // -1 is the lowest 16-bit value and fits; +1 is one step past the highest.
                      LevelCase{"FullScaleExactly",
                                {0.5f, -0.5f, 0.25f, 0.0f},
                                "1",
                                {"--bits", "16", "--no-dither"},
                                "out.wav",
                                "peak 0.00 dBFS, 2 samples at or beyond full scale",
                                1,
                                16,
                                {32767, -32768, 16384, 0},
                                0},
                      LevelCase{"HotInto24BitAiff",
                                {2.0f, 0.0f, 0.0f, -2.0f},
                                "0.5",
                                {"--bits", "24"},
                                "out.aif",
                                "peak +6.02 dBFS, 2 samples at or beyond full scale",
                                2,
                                24,
                                {8388607, 0, 0, -8388608},
                                1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render_test
