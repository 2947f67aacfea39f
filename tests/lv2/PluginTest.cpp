// The built LV2 plug-in as a host loads it (the shared object by lv2_descriptor, the bundle read
// through lilv) against the built VST 2 plug-in driven directly as a host drives it: the same
// effect, so the same sound bit for bit, with the bundle's defaults and presets, with a 4/4
// transport told once as a position, and with none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Bundle.h"
#include "Identity.h"
#include "Lv2Host.h"
#include "Ports.h"
#include "SteadyTransport.h"
#include "TestSupport.h"

namespace lv2test {
namespace {

constexpr double kRate = 44100.0;

// Noise and a low tone in bursts, so that the envelope, the crusher and the scramble all act.
struct Signal {
    std::vector<float> channel[2];
    size_t frames() const { return channel[0].size(); }
};

Signal testSignal(size_t frames) {
    Signal s;
    std::mt19937 random{11};
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (size_t i = 0; i < frames; ++i) {
        const float burst = (i / 5000) % 3 == 0 ? 1.0f : 0.1f;
        const float tone = 0.4f * static_cast<float>(std::sin(0.0125 * static_cast<double>(i)));
        s.channel[0].push_back(burst * (noise(random) + tone));
        s.channel[1].push_back(burst * (0.5f * noise(random) - tone));
    }
    return s;
}

// How the host plays: a 4/4 transport from the start of a bar, or none; blocks of this length.
// The position is told once at the start, as Ardour and jalv tell a steady one (they repeat it
// every run), or as Qtractor 0.9 tells it: at the first run of each beat, the bar's first beat as
// barBeat and the beat within the bar, from 1, as beat.
struct Playing {
    bool transport = true;
    float tempo = 120.0f;
    int64_t startBar = 1;
    uint32_t block = 512;
    bool beatByBeat = false;
};

using Settings = std::map<int32_t, float>;  // parameter to value, applied in index order

class Lv2PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);  // the effect's dump file
        ASSERT_TRUE(library.error().empty()) << library.error();
        descriptor = library.descriptor(0);
        ASSERT_NE(descriptor, nullptr);
        ASSERT_TRUE(bundle.found());
    }

    // The bundle's defaults, then the settings: what a host's ports hold.
    std::vector<float> ports(const Settings& settings) const {
        std::vector<float> values(lv2ports::kNumPorts, 0.0f);
        for (uint32_t p = lv2ports::kFirstControl; p < lv2ports::kEndOfControls; ++p)
            if (lv2ports::isControlInput(lv2ports::kPortParameter.of[p]))
                values[p] = bundle.defaultValue(p);
        for (const auto& [parameter, value] : settings) values[lv2ports::portOf(parameter)] = value;
        return values;
    }

    std::vector<float> playLv2(const Signal& in, std::vector<float> controls, const Playing& how,
                               bool inPlace = false) {
        lv2host::Features features(map, true);
        lv2host::Instance instance(descriptor, kRate, features, BRAKVANE_LV2_BUNDLE);
        EXPECT_TRUE(instance.valid());
        if (!instance.valid()) return {};
        lv2host::EventBuffer transport(map);
        std::vector<float> buffer[4];
        for (auto& b : buffer) b.assign(how.block, 0.0f);
        float* audio[4] = {buffer[0].data(), buffer[1].data(), buffer[inPlace ? 0 : 2].data(),
                           buffer[inPlace ? 1 : 3].data()};
        for (uint32_t p = 0; p < 4; ++p) instance.connect(p, audio[p]);
        instance.connect(lv2ports::kTransport, transport.sequence());
        for (uint32_t p = lv2ports::kFirstControl; p < lv2ports::kEndOfControls; ++p)
            instance.connect(p, &controls[p]);
        instance.activate();
        if (how.transport && !how.beatByBeat) {
            const vsthost::SteadyTransport steady{kRate, how.tempo, how.startBar, true};
            lv2host::Position start;
            start.frame = static_cast<int64_t>(steady.at(0).samplePos);
            start.bar = how.startBar - 1;
            start.beatsPerMinute = how.tempo;
            transport.position(0, start);
        }
        std::vector<float> out;
        std::srand(1);  // as the renderer does: the scramble draws from rand()
        double toldBeat = -1.0;
        for (size_t frame = 0; frame < in.frames(); frame += how.block) {
            const uint32_t n =
                static_cast<uint32_t>(std::min<size_t>(how.block, in.frames() - frame));
            for (int c = 0; c < 2; ++c)
                std::copy_n(in.channel[c].begin() + frame, n, buffer[c].begin());
            const VstTimeInfo now =
                vsthost::SteadyTransport{kRate, how.tempo, how.startBar, true}.at(
                    static_cast<int64_t>(frame));
            if (how.transport && how.beatByBeat && std::floor(now.ppqPos) != toldBeat) {
                using Key = lv2host::EventBuffer::Key;
                toldBeat = std::floor(now.ppqPos);
                const double bar = std::floor(toldBeat / 4.0);
                transport.position(0, {{Key::frame, now.samplePos},
                                       {Key::speed, 1},
                                       {Key::bar, bar},
                                       {Key::beat, toldBeat - 4.0 * bar + 1.0},
                                       {Key::barBeat, 4.0 * bar},
                                       {Key::beatUnit, 4},
                                       {Key::beatsPerBar, 4},
                                       {Key::beatsPerMinute, how.tempo}});
            }
            instance.run(n);
            transport.clear();
            for (uint32_t i = 0; i < n; ++i)
                for (int c = 2; c < 4; ++c) out.push_back(audio[c][i]);
        }
        instance.deactivate();
        return out;
    }

    std::vector<float> playVst2(const Signal& in, int32_t program, const Settings& settings,
                                const Playing& how) {
        auto plugin = testing_support::loadPlugin(state.path());
        EXPECT_NE(plugin, nullptr);
        if (!plugin) return {};
        plugin->open();
        plugin->setSampleRate(static_cast<float>(kRate));
        plugin->setBlockSize(static_cast<int32_t>(how.block));
        if (program >= 0) plugin->setProgram(program);
        for (const auto& [parameter, value] : settings) plugin->setParameter(parameter, value);
        plugin->resume();
        plugin->startProcess();
        plugin->timeInfoAvailable = how.transport;
        const vsthost::SteadyTransport steady{kRate, how.tempo, how.startBar, true};
        std::vector<float> buffer[4];
        for (auto& b : buffer) b.assign(how.block, 0.0f);
        float* inputs[2] = {buffer[0].data(), buffer[1].data()};
        float* outputs[2] = {buffer[2].data(), buffer[3].data()};
        std::vector<float> out;
        std::srand(1);
        for (size_t frame = 0; frame < in.frames(); frame += how.block) {
            const uint32_t n =
                static_cast<uint32_t>(std::min<size_t>(how.block, in.frames() - frame));
            for (int c = 0; c < 2; ++c)
                std::copy_n(in.channel[c].begin() + frame, n, buffer[c].begin());
            plugin->timeInfo = steady.at(static_cast<int64_t>(frame));
            plugin->processReplacing(inputs, outputs, static_cast<int32_t>(n));
            for (uint32_t i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c) out.push_back(outputs[c][i]);
        }
        plugin->stopProcess();
        plugin->suspend();
        return out;
    }

    testing_support::TempDir state;
    lv2host::UridMap map;
    lv2host::Library library{BRAKVANE_LV2_BINARY};
    const LV2_Descriptor* descriptor = nullptr;
    Bundle bundle{BRAKVANE_LV2_BUNDLE, identity::kLv2Uri, map};
};

void expectSameSound(const std::vector<float>& lv2, const std::vector<float>& vst2) {
    ASSERT_EQ(lv2.size(), vst2.size());
    double energy = 0.0;
    for (size_t i = 0; i < lv2.size(); ++i) {
        ASSERT_EQ(lv2[i], vst2[i]) << "frame " << i / 2 << (i % 2 ? ", right" : ", left");
        energy += static_cast<double>(vst2[i]) * vst2[i];
    }
    EXPECT_GT(energy, 1.0) << "the comparison heard next to nothing";
}

TEST_F(Lv2PluginTest, OneDescriptorWithTheBundlesUri) {
    EXPECT_STREQ(descriptor->URI, identity::kLv2Uri);
    EXPECT_EQ(library.descriptor(1), nullptr);
    EXPECT_EQ(bundle.ports(), lv2ports::kNumPorts);
    for (const ParameterRow& row : kParameters) {
        if (row.symbol) {
            EXPECT_GE(bundle.portOf(row.symbol), 0) << row.symbol;
        }
    }
}

TEST_F(Lv2PluginTest, InstantiatesWhateverTheHostOffersAndRefusesRatesThatAreNoNumber) {
    for (bool withMap : {false, true})
        for (int32_t maxBlock : {0, 256}) {
            lv2host::Features features(map, withMap, maxBlock);
            lv2host::Instance instance(descriptor, kRate, features, BRAKVANE_LV2_BUNDLE);
            EXPECT_TRUE(instance.valid()) << "urid:map " << withMap << ", block " << maxBlock;
        }
    lv2host::Features features(map, true);
    for (double rate : {0.0, -48000.0, static_cast<double>(std::nanf(""))}) {
        lv2host::Instance instance(descriptor, rate, features, BRAKVANE_LV2_BUNDLE);
        EXPECT_FALSE(instance.valid()) << rate;
    }
}

TEST_F(Lv2PluginTest, TheBundlesDefaultsAreProgramZerosValues) {
    auto plugin = testing_support::loadPlugin(state.path());
    ASSERT_NE(plugin, nullptr);
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (lv2ports::isControlInput(i)) {
            EXPECT_EQ(bundle.defaultValue(lv2ports::portOf(i)), plugin->getParameter(i))
                << kParameters[i].symbol;
        }
    }
}

// A host may hold a port to its range: every value the bundle gives lies inside it, and the range
// is 0 to 1, as a VST 2 host sets parameters, wherever the effect itself stays inside that.
TEST_F(Lv2PluginTest, EveryDefaultAndPresetValueLiesInItsPortsRange) {
    std::vector<std::map<std::string, float>> presets;
    for (const std::string& uri : bundle.presets()) presets.push_back(bundle.presetValues(uri));
    ASSERT_EQ(presets.size(), size_t(kNumPrograms));
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!lv2ports::isPort(i)) continue;
        const uint32_t port = lv2ports::portOf(i);
        const char* symbol = kParameters[i].symbol;
        EXPECT_EQ(bundle.minimum(port), 0.0f) << symbol;
        float largest = lv2ports::isControlInput(i) ? bundle.defaultValue(port) : 0.0f;
        for (const auto& values : presets) {
            const auto found = values.find(symbol);
            if (found != values.end()) largest = std::max(largest, found->second);
        }
        EXPECT_LE(largest, bundle.maximum(port)) << symbol;
        EXPECT_EQ(bundle.maximum(port), std::max(1.0f, largest)) << symbol;
    }
}

struct SoundCase {
    const char* name;
    Settings settings;
    Playing how;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class SameSound : public Lv2PluginTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SameSound, AsTheVst2PluginDrivenDirectly) {
    const SoundCase& c = GetParam();
    const Signal in = testSignal(66150);
    expectSameSound(playLv2(in, ports(c.settings), c.how), playVst2(in, -1, c.settings, c.how));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameSound,
    ::testing::Values(
        SoundCase{"ProgramZeroAt120", {}, {}},
        SoundCase{"SynchronisedLfoAt97_5FromBar3",
                  {{kModSource, 0.5f}, {kSync, 1.0f}, {kLfoRate, 0.5f}, {kLfoRateMultiple, 0.5f}},
                  {true, 97.5f, 3, 333}},
        SoundCase{"ScrambleBothAt140InLongBlocks",
                  {{kScrambleDry, 1.0f}, {kScrambleWet, 1.0f}, {kBeat, 0.8333334f}},
                  {true, 140.0f, 1, 4096}},
        SoundCase{"EnvelopeWithoutTransport",
                  {{kModSource, 1.0f}, {kSens, 0.3f}, {kReverseEnv, 1.0f}, {kFilterType, 0.0f}},
                  {false, 120.0f, 1, 64}},
        SoundCase{"ScrambleWithoutTransport", {}, {false, 120.0f, 1, 1}},
        SoundCase{"SynchronisedLfoAndScrambleAt180ToldBeatByBeatFromBar2",
                  {{kModSource, 0.5f}, {kSync, 1.0f}, {kLfoRate, 0.5f}, {kScrambleDry, 1.0f}},
                  {true, 180.0f, 2, 512, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// A preset is what a host reads from the bundle and writes into the ports; the program is what a
// VST 2 host selects.
class PresetSound : public Lv2PluginTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(PresetSound, AsItsProgram) {
    const int32_t program = GetParam();
    char uri[64];
    std::snprintf(uri, sizeof uri, "%s%02d", identity::kLv2PresetPrefix, program);
    const std::map<std::string, float> values = bundle.presetValues(uri);
    ASSERT_FALSE(values.empty()) << uri;
    std::vector<float> controls = ports({});
    for (const auto& [symbol, value] : values) {
        const int32_t port = bundle.portOf(symbol);
        ASSERT_GE(port, static_cast<int32_t>(lv2ports::kFirstControl)) << symbol;
        controls[port] = value;
    }
    auto plugin = testing_support::loadPlugin(state.path());
    std::string name;
    ASSERT_TRUE(plugin->programNameIndexed(program, &name));
    EXPECT_EQ(bundle.presetLabel(uri), name);

    const Signal in = testSignal(44100);
    expectSameSound(playLv2(in, controls, {}), playVst2(in, program, {}, {}));
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, PresetSound, ::testing::Range(0, kNumPrograms));

TEST_F(Lv2PluginTest, BuffersSharedByInputsAndOutputsSoundAsSeparateOnes) {
    const Signal in = testSignal(44100);
    const Playing how{true, 120.0f, 1, 256};
    const std::vector<float> separate = playLv2(in, ports({}), how, false);
    expectSameSound(playLv2(in, ports({}), how, true), separate);
}

// On a VST 2 host's screen the activity shows 1.0 at a note and falls by 0.1 at every redraw.
TEST_F(Lv2PluginTest, MidiActivityFallsAtTheScreensRate) {
    constexpr double rate = 30000.0;  // a redraw every 1000 frames
    lv2host::Features features(map, true);
    lv2host::Instance instance(descriptor, rate, features, BRAKVANE_LV2_BUNDLE);
    ASSERT_TRUE(instance.valid());
    lv2host::EventBuffer events(map);
    std::vector<float> controls = ports({});
    std::vector<float> silence(500, 0.0f), out[2] = {silence, silence};
    instance.connect(lv2ports::kInLeft, silence.data());
    instance.connect(lv2ports::kInRight, silence.data());
    instance.connect(lv2ports::kOutLeft, out[0].data());
    instance.connect(lv2ports::kOutRight, out[1].data());
    instance.connect(lv2ports::kEvents, events.sequence());
    for (uint32_t p = lv2ports::kFirstControl; p < lv2ports::kEndOfControls; ++p)
        instance.connect(p, &controls[p]);
    instance.activate();
    float& shown = controls[lv2ports::portOf(kMidiActivity)];

    instance.run(500);
    EXPECT_EQ(shown, 0.0f);
    events.midi(100, {0x90, 64, 90});
    std::vector<float> redraws;
    for (int run = 0; run < 40; ++run) {  // two thirds of a second
        instance.run(500);
        events.clear();
        if (run % 2 == 0) redraws.push_back(shown);
    }
    ASSERT_GE(redraws.size(), 12u);
    EXPECT_EQ(redraws[0], 1.0f);
    for (size_t k = 1; k < 10; ++k)
        EXPECT_NEAR(redraws[k], 1.0 - 0.1 * static_cast<double>(k), 1e-5) << "redraw " << k;
    EXPECT_EQ(redraws[11], 0.0f);
    instance.deactivate();
}

TEST_F(Lv2PluginTest, PortsConnectedLateOrChangedBetweenRuns) {
    lv2host::Features features(map, true);
    lv2host::Instance instance(descriptor, kRate, features, BRAKVANE_LV2_BUNDLE);
    ASSERT_TRUE(instance.valid());
    instance.activate();
    instance.run(0);
    instance.run(128);  // nothing connected
    Signal in = testSignal(256);
    std::vector<float> a(256), b(256);
    instance.connect(lv2ports::kInLeft, in.channel[0].data());
    instance.connect(lv2ports::kOutLeft, a.data());
    instance.run(256);
    instance.connect(lv2ports::kOutLeft, b.data());
    instance.run(256);
    double heard = 0.0;
    for (size_t i = 0; i < 256; ++i) {
        ASSERT_TRUE(std::isfinite(a[i]) && std::isfinite(b[i])) << i;
        heard += std::fabs(a[i]) + std::fabs(b[i]);
    }
    EXPECT_GT(heard, 0.0);
    instance.deactivate();
}

}  // namespace
}  // namespace lv2test
