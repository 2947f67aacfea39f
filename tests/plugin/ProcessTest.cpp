// Audio through the plug-in binary, as a host hears it: the mix, the scramble's fades, the
// host's buffers, time information, and input or settings that could break the chain.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "FloatControl.h"
#include "ParameterTable.h"
#include "TestSupport.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Stereo {
    std::vector<float> l, r;
    size_t size() const { return l.size(); }
};

Stereo noise(size_t frames, float level, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-level, level);
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t i = 0; i < frames; ++i) {
        s.l[i] = value(random);
        s.r[i] = value(random);
    }
    return s;
}

Stereo constant(size_t frames, float left, float right) {
    return {std::vector<float>(frames, left), std::vector<float>(frames, right)};
}

bool allFinite(const Stereo& s, size_t from = 0) {
    for (size_t i = from; i < s.size(); ++i)
        if (!std::isfinite(s.l[i]) || !std::isfinite(s.r[i])) return false;
    return true;
}

float largest(const Stereo& s) {
    float m = 0.0f;
    for (size_t i = 0; i < s.size(); ++i)
        m = std::fmax(m, std::fmax(std::fabs(s.l[i]), std::fabs(s.r[i])));
    return m;
}

class ProcessTest : public testing_support::PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        prepare(*plugin);
    }

    static void prepare(vsthost::Plugin& p) {
        p.timeInfo = testing_support::hostTime;
        p.setSampleRate(44100.0f);
        p.setBlockSize(512);
        p.resume();
    }

    // Plays input in blocks; the host's position advances with the blocks unless frozen.
    static Stereo render(vsthost::Plugin& p, Stereo input, int block = 512, bool frozen = false,
                         bool inPlace = false) {
        Stereo out{std::vector<float>(input.size()), std::vector<float>(input.size())};
        for (size_t at = 0; at < input.size(); at += block) {
            const int n = static_cast<int>(std::min<size_t>(block, input.size() - at));
            float* in[2] = {&input.l[at], &input.r[at]};
            float* o[2] = {&out.l[at], &out.r[at]};
            if (inPlace) {
                std::copy(in[0], in[0] + n, o[0]);
                std::copy(in[1], in[1] + n, o[1]);
                p.processReplacing(o, o, n);
            } else {
                p.processReplacing(in, o, n);
            }
            if (!frozen) advance(p, n);
        }
        return out;
    }

    // The host's position moved on by n frames.
    static void advance(vsthost::Plugin& p, int n) {
        p.timeInfo.samplePos += n;
        p.timeInfo.ppqPos += n * p.timeInfo.tempo / 60.0 / p.timeInfo.sampleRate;
        p.timeInfo.barStartPos = std::floor(p.timeInfo.ppqPos / 4.0) * 4.0;
    }

    Stereo render(Stereo input, int block = 512, bool frozen = false) {
        return render(*plugin, std::move(input), block, frozen);
    }

    void manualLowPass() {
        plugin->setProgram(3);
        plugin->setParameter(kModSource, 0.0f);
        plugin->setParameter(kFilterType, 0.0f);
        plugin->setParameter(kMix, 0.0f);
    }

    std::unique_ptr<vsthost::Plugin> another() {
        auto p = testing_support::loadPlugin(state.path());
        prepare(*p);
        return p;
    }
};

}  // namespace

TEST_F(ProcessTest, FullyDryAtUnityIsTheInputAsDelivered) {
    plugin->setParameter(kMix, 1.0f);
    plugin->setParameter(kScrambleDry, 0.0f);
    plugin->setParameter(kScrambleWet, 0.0f);
    plugin->setParameter(kOutputVolume, 0.5f);
    const Stereo input = noise(5000, 0.9f);
    const Stereo out = render(input);
    EXPECT_EQ(out.l, input.l);
    EXPECT_EQ(out.r, input.r);
}

TEST_F(ProcessTest, OutputVolumeScalesTheFilterOutput) {
    auto quieter = another();
    for (auto* p : {plugin.get(), quieter.get()}) {
        p->setParameter(kMix, 0.0f);
        p->setParameter(kScrambleDry, 0.0f);
        p->setParameter(kScrambleWet, 0.0f);
    }
    plugin->setParameter(kOutputVolume, 0.5f);
    quieter->setParameter(kOutputVolume, 0.25f);
    const Stereo unity = render(noise(4000, 0.5f));
    const Stereo half = render(*quieter, noise(4000, 0.5f));
    ASSERT_GT(largest(unity), 0.01f);
    for (size_t i = 0; i < unity.size(); ++i) {
        ASSERT_EQ(half.l[i], unity.l[i] * 0.5f) << i;
        ASSERT_EQ(half.r[i], unity.r[i] * 0.5f) << i;
    }
}

TEST_F(ProcessTest, ASwitchValueOtherThanZeroOrOneLeavesTheFilterOutputUnmixed) {
    auto other = another();
    for (auto* p : {plugin.get(), other.get()}) {
        p->setParameter(kScrambleDry, 0.9f);
        p->setParameter(kScrambleWet, 0.0f);
    }
    plugin->setParameter(kMix, 0.0f);
    other->setParameter(kMix, 1.0f);
    const Stereo wet = render(noise(3000, 0.5f));
    const Stereo alsoWet = render(*other, noise(3000, 0.5f));
    EXPECT_EQ(wet.l, alsoWet.l);
    EXPECT_EQ(wet.r, alsoWet.r);
    EXPECT_NE(wet.l, noise(3000, 0.5f).l);
}

TEST_F(ProcessTest, EachSliceFadesInOverAHundredFramesAndOutOverNinetyNine) {
    // Both switches on and fully dry: a bar of 1.0 is recorded and the output is the gain.
    plugin->setProgram(3);
    plugin->setParameter(kBeat, 0.67f);  // sixteenths: slices of 5512 frames
    plugin->setParameter(kMix, 1.0f);
    plugin->setParameter(kScrambleDry, 1.0f);
    plugin->setParameter(kScrambleWet, 1.0f);
    const Stereo out = render(constant(3 * 88200, 1.0f, 1.0f), 512, true);
    const int S = 5512;
    for (int slice = 1; slice < 15; ++slice) {
        const size_t start = 2 * 88200 + slice * S;
        SCOPED_TRACE(slice);
        EXPECT_EQ(out.l[start], 0.0f);
        for (int f = 1; f <= 100; ++f) ASSERT_NEAR(out.l[start + f], 0.01f * f, 2e-6f) << f;
        EXPECT_EQ(out.l[start + 100], 0.99999934f);
        for (int f = 101; f <= S - 100; ++f) ASSERT_EQ(out.l[start + f], 1.0f) << f;
        EXPECT_NEAR(out.l[start + S - 99], 0.99f, 1e-6f);
        for (int f = S - 98; f < S; ++f) ASSERT_LT(out.l[start + f], out.l[start + f - 1]) << f;
        EXPECT_NEAR(out.l[start + S - 1], 0.01f, 2e-6f);
        EXPECT_EQ(out.r[start + 3000], 1.0f);
    }
}

TEST_F(ProcessTest, InPlaceBuffersGiveTheSameOutput) {
    auto other = another();
    const Stereo input = noise(20000, 0.8f, 3);
    std::srand(42);
    const Stereo separate = render(*plugin, input);
    std::srand(42);
    const Stereo inPlace = render(*other, input, 512, false, true);
    EXPECT_EQ(separate.l, inPlace.l);
    EXPECT_EQ(separate.r, inPlace.r);
}

TEST_F(ProcessTest, TheInputBuffersHoldTheCrushedSamplesAfterwards) {
    plugin->setParameter(kBitCrush, 0.5f);
    std::vector<float> l(64, 0.5f), r(64, -0.5f), ol(64), orr(64);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    plugin->processReplacing(in, out, 64);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(l[i], 0.4921950101852417f);
        ASSERT_EQ(r[i], -0.5000076293945312f);
    }
}

TEST_F(ProcessTest, EveryBlockAsksForTheTimeEvenWithoutFrames) {
    const int before = plugin->timeInfoRequests;
    plugin->processReplacing(nullptr, nullptr, 0);
    std::vector<float> l(8), r(8);
    float* io[2] = {l.data(), r.data()};
    plugin->processReplacing(io, io, 8);
    EXPECT_EQ(plugin->timeInfoRequests, before + 2);
}

TEST_F(ProcessTest, TheModulationSourceDecidesWhatDrivesTheCutoff) {
    // The dump file shows the modulation value of the last frame.
    const struct {
        float source;
        const char* line;
    } cases[] = {
        {0.0f, "fFilterFreq =0.5;"},
        {0.33f, nullptr},            // the float 0.33 lies above the double 0.33: LFO
        {0.66f, "fFilterFreq =0;"},  // and 0.66 selects the envelope, silent here
    };
    for (const auto& c : cases) {
        plugin->setParameter(kModSource, c.source);
        plugin->setParameter(kLfoEffect, 1.0f);
        render(constant(3000, 0.0f, 0.0f));
        auto shows = [&](const std::string& dump) {
            return c.line ? dump.find(c.line) != std::string::npos
                          : dump.find("fFilterFreq =") != std::string::npos &&
                                dump.find("fFilterFreq =0.5;") == std::string::npos;
        };
        const std::string dump = testing_support::rewrittenBy(
            dumpPath(), [&] { plugin->setParameter(kSync, 0.0f); }, shows);
        EXPECT_TRUE(shows(dump)) << c.source << "\n" << dump;
    }
}

TEST_F(ProcessTest, ZeroMillisecondsMakeTheCutoffJumpInOneFrame) {
    plugin->setProgram(8);  // kSens 0
    plugin->setParameter(kModSource, 0.0f);
    plugin->setParameter(kFreq, 0.7f);
    render(constant(1, 0.1f, 0.1f));
    EXPECT_EQ(plugin->getParameter(kEnvelopeOut), 0.7f);
}

TEST_F(ProcessTest, TheMeterReportsTheOutputLevel) {
    plugin->setParameter(kMix, 1.0f);
    plugin->setParameter(kScrambleDry, 0.0f);
    plugin->setParameter(kScrambleWet, 0.0f);
    plugin->setParameter(kOutputVolume, 0.25f);
    render(constant(44100, 0.8f, -0.4f));
    EXPECT_NEAR(plugin->getParameter(kVuLeft), 0.4f, 1e-4f);
    EXPECT_NEAR(plugin->getParameter(kVuRight), 0.2f, 1e-4f);
}

// process runs the chain in chunks of 1024 frames on copies of the inputs. With 64th notes of
// 1024 frames, slices start on every chunk boundary of a long block, where a second block start
// would draw a slice again and shift every later draw: the output would part from
// processReplacing's from there on.
TEST_F(ProcessTest, ProcessIsProcessReplacingAddedToWhatTheOutputsHold) {
    const double tempo = 60.0 * 44100.0 / 16384.0;  // a quarter note of 16384 frames
    const int bar = 4 * 16384, frames = 4 * bar;
    const Stereo input = noise(frames, 0.5f, 9);
    Stereo held{std::vector<float>(frames), std::vector<float>(frames)};
    for (int k = 0; k < frames; ++k) {
        held.l[k] = 0.001f * (k % 1000) - 0.5f;
        held.r[k] = 0.25f - 0.0005f * (k % 777);
    }
    auto start = [&] {
        std::srand(1);  // the slices are drawn with rand()
        auto p = another();
        p->timeInfo.tempo = tempo;
        p->setParameter(kScrambleDry, 1.0f);  // the output is the playback alone
        p->setParameter(kScrambleWet, 1.0f);
        p->setParameter(kBeat, 1.0f);  // 64th notes: slices of 1024 frames
        return p;
    };
    for (int block : {4096, 3000, 2049}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << block);
        auto replacing = start();
        const Stereo replaced = render(*replacing, input, block);
        replacing.reset();
        // A slice starts, its gain at 0, at frames 1024 and 2048 of each block that starts on a
        // slice (every block of 4096 frames, the first of the others).
        for (int at = 0; at + block <= frames; at += block)
            if (at % 1024 == 0) {
                EXPECT_EQ(replaced.l[at + 1024], 0.0f) << at;
                EXPECT_EQ(replaced.l[at + 2048], 0.0f) << at;
            }

        auto accumulating = start();
        Stereo in = input, out = held;
        for (int at = 0; at < frames; at += block) {
            const int n = std::min(block, frames - at);
            float* i[2] = {&in.l[at], &in.r[at]};
            float* o[2] = {&out.l[at], &out.r[at]};
            accumulating->process(i, o, n);
            advance(*accumulating, n);
        }
        for (int k = 0; k < frames; ++k) {
            ASSERT_EQ(out.l[k], held.l[k] + replaced.l[k]) << k;
            ASSERT_EQ(out.r[k], held.r[k] + replaced.r[k]) << k;
        }
        EXPECT_GT(largest(replaced), 0.1f) << "the slices play";
        EXPECT_EQ(in.l, input.l) << "the accumulating entry leaves the host's inputs alone";
        EXPECT_EQ(in.r, input.r) << "the accumulating entry leaves the host's inputs alone";
    }
}

TEST_F(ProcessTest, TheHostsFloatingPointModeIsRestored) {
    const uint64_t before = vsthost::floatControlWord();
    render(noise(1024, 0.5f));
    EXPECT_EQ(vsthost::floatControlWord(), before);
}

TEST_F(ProcessTest, ResonanceCannotRunAwayWithInRangeAudio) {
    const struct {
        float q, freq, bitCrush;
    } cases[] = {{0.8f, 0.9f, 1.0f},  {0.9f, 0.9f, 1.0f},  {0.7f, 0.5f, 0.03f},
                 {0.8f, 0.5f, 0.05f}, {0.9f, 0.2f, 0.08f}, {1.0f, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q << " " << c.freq << " " << c.bitCrush);
        manualLowPass();
        plugin->setParameter(kQ, c.q);
        plugin->setParameter(kFreq, c.freq);
        plugin->setParameter(kBitCrush, c.bitCrush);
        const Stereo out = render(noise(5 * 44100, 1.0f, 4));
        EXPECT_TRUE(allFinite(out));
        EXPECT_LT(largest(out), 20.0f);
    }
}

TEST_F(ProcessTest, BadInputIsForgottenOnceNormalInputReturns) {
    const float bad[] = {kNaN, kInf, -kInf, 1.0e30f, 100.0f};
    for (int program = 0; program < 16; ++program) {
        plugin->setProgram(program);
        for (float b : bad) {
            SCOPED_TRACE(testing::Message() << "program " << program << " input " << b);
            Stereo spoiled = constant(b == 100.0f ? 3 * 44100 : 256, b, -b);
            render(spoiled);
            const Stereo after = render(noise(2 * 88200, 0.5f));
            EXPECT_TRUE(allFinite(after, 88200));
        }
    }
}

TEST_F(ProcessTest, ASettingThatIsNotANumberForAMomentIsForgotten) {
    for (int32_t index : {kFreq, kQ, kEnvEffect, kLfoEffect, kLfoRate, kBitCrush, kSens, kBeat}) {
        for (float source : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << index << " source " << source);
            plugin->setProgram(5);
            plugin->setParameter(kModSource, source);
            const float before = plugin->getParameter(index);
            plugin->setParameter(index, kNaN);
            render(noise(2048, 0.5f));
            plugin->setParameter(index, before);
            const Stereo after = render(noise(88200, 0.5f));
            EXPECT_TRUE(allFinite(after, 1024));
        }
    }
}

TEST_F(ProcessTest, WithoutUsableTimeInformationTheOutputStaysFinite) {
    plugin->setProgram(0);
    plugin->timeInfoAvailable = false;
    EXPECT_TRUE(allFinite(render(noise(20000, 0.5f))));
    plugin->timeInfoAvailable = true;
    for (double tempo : {0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), 1.0, 999.0}) {
        plugin->timeInfo.tempo = tempo;
        EXPECT_TRUE(allFinite(render(noise(20000, 0.5f), 512, true))) << tempo;
    }
    plugin->timeInfo.tempo = 120.0;
    plugin->timeInfo.sampleRate = 0.0;
    EXPECT_TRUE(allFinite(render(noise(20000, 0.5f), 512, true)));
}

TEST_F(ProcessTest, TheDumpShowsTheFilterStateAfterProcessing) {
    manualLowPass();
    render(noise(4096, 0.8f));
    auto showsTheFilter = [](const std::string& dump) {
        return dump.find("b1[0] =") != std::string::npos &&
               dump.find("b1[0] =0;") == std::string::npos &&
               dump.find("envelope =0;") == std::string::npos;
    };
    const std::string dump = testing_support::rewrittenBy(
        dumpPath(), [&] { plugin->setParameter(kSync, 0.0f); }, showsTheFilter);
    EXPECT_TRUE(showsTheFilter(dump)) << dump;
}
