// The parameters through the binary: setter side effects, getter, names, labels, displays. What
// each index is called is the contract test's (ContractTest.cpp).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ParameterTable.h"
#include "TestSupport.h"

using testing_support::PluginTest;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

constexpr unsigned char kGarbage = 0xA5;
constexpr int32_t kTextOpcodes[] = {effGetParamName, effGetParamLabel, effGetParamDisplay};

// What a text request left in a buffer full of garbage, as a host hands over one buffer that it
// reuses for every parameter: the text up to its zero, or what is wrong with it.
struct Written {
    std::string text;
    std::string fault;  // empty for a text of printable characters ending within the room
    bool untouched = false;
};

Written written(vsthost::Plugin& p, int32_t opcode, int32_t index) {
    unsigned char buffer[64];
    std::memset(buffer, kGarbage, sizeof buffer);
    p.dispatch(opcode, index, 0, buffer);
    unsigned char* const end = buffer + sizeof buffer;
    auto isGarbage = [](unsigned char c) { return c == kGarbage; };
    Written w;
    w.untouched = std::all_of(buffer, end, isGarbage);
    unsigned char* const zero = std::find(buffer, end, 0);
    if (!w.untouched) w.text.assign(buffer, zero);
    if (w.untouched)
        w.fault = "nothing written";
    else if (zero - buffer >= kParamTextSize)
        w.fault = "no zero within " + std::to_string(kParamTextSize) + " bytes";
    else if (!std::all_of(buffer + kParamTextSize, end, isGarbage))
        w.fault = "written beyond " + std::to_string(kParamTextSize) + " bytes";
    else if (!std::all_of(buffer, zero, [](unsigned char c) { return c >= 0x20 && c < 0x7f; }))
        w.fault = "not printable";
    return w;
}

std::string display(vsthost::Plugin& p, int32_t index) {
    const Written w = written(p, effGetParamDisplay, index);
    EXPECT_EQ(w.fault, "") << "display of " << index;
    return w.text;
}

// A name as --set matches it: in any case, spaces left out.
std::string folded(const std::string& name) {
    std::string key;
    for (char c : name)
        if (c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

// Every index writes its three texts into the host's buffer and stops within the room; the names
// fit the 15 characters hosts show and stay apart however the renderer's --set spells them.
TEST_F(PluginTest, EveryParameterHasANameALabelAndADisplayOverWhatTheBufferHeld) {
    ASSERT_EQ(plugin->numParams(), kNumParams);
    std::set<std::string> keys;
    for (int32_t index = 0; index < kNumParams; ++index) {
        SCOPED_TRACE(index);
        const Written name = written(*plugin, effGetParamName, index);
        const Written label = written(*plugin, effGetParamLabel, index);
        const Written shown = written(*plugin, effGetParamDisplay, index);
        EXPECT_EQ(name.fault, "");
        EXPECT_EQ(label.fault, "");
        EXPECT_EQ(shown.fault, "");
        EXPECT_FALSE(name.text.empty());
        EXPECT_FALSE(shown.text.empty());
        EXPECT_LE(name.text.size(), 15u);
        EXPECT_TRUE(keys.insert(folded(name.text)).second) << name.text << " is not unique";
    }
}

TEST_F(PluginTest, IndicesOutsideTheTableLeaveTheBufferUntouched) {
    for (int32_t index : {-1, int32_t{kNumParams}, 10000, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max()})
        for (int32_t opcode : kTextOpcodes)
            EXPECT_TRUE(written(*plugin, opcode, index).untouched)
                << "opcode " << opcode << " at " << index;
}

// Whatever a host or a broken automation lane sends, every text stays a text within its room.
TEST_F(PluginTest, HostileValuesGiveTextsWithinTheRoom) {
    for (const float sync : {0.0f, 1.0f})
        for (const float hostile : {kNaN, kInf, -kInf, 1.0e30f, -1.0e30f}) {
            SCOPED_TRACE(testing::Message() << "sync " << sync << ", every value " << hostile);
            plugin->setParameter(kSync, sync);  // the LFO rate shows per bar or in Hz
            for (int32_t index = 0; index < kNumParams; ++index)
                if (index != kSync) plugin->setParameter(index, hostile);
            for (int32_t index = 0; index < kNumParams; ++index)
                for (int32_t opcode : kTextOpcodes)
                    EXPECT_EQ(written(*plugin, opcode, index).fault, "")
                        << "opcode " << opcode << " at " << index;
            plugin->setParameter(kSync, hostile);
            EXPECT_EQ(display(*plugin, kSync), "Off");
        }
}

TEST_F(PluginTest, EveryStoredParameterReadsBackAsSetAndReadoutsIgnoreTheSetter) {
    // What the effect reports rather than stores: the smoothed cutoff, the two meters, and the
    // spare index, which holds nothing.
    const std::set<int32_t> readouts = {kEnvelopeOut, kVuLeft, kVuRight, kSpare};
    for (int32_t index = 0; index < kNumParams; ++index) {
        if (index == kSync || index == kMidiActivity) continue;
        const float before = plugin->getParameter(index);
        plugin->setParameter(index, 0.37f);
        const bool stored = readouts.count(index) == 0;
        EXPECT_EQ(plugin->getParameter(index), stored ? 0.37f : before) << index;
    }
    EXPECT_EQ(plugin->getParameter(kSpare), 0.0f);
    plugin->setParameter(kMidiActivity, 0.8f);
    EXPECT_EQ(plugin->getParameter(kMidiActivity), 0.0f);

    // Values outside 0..1 are stored as they come.
    plugin->setParameter(kMix, 1.5f);
    EXPECT_EQ(plugin->getParameter(kMix), 1.5f);
    plugin->setParameter(kQ, -3.0f);
    EXPECT_EQ(plugin->getParameter(kQ), -3.0f);
}

TEST_F(PluginTest, FreqAndFreqAltShareOneMember) {
    plugin->setParameter(kFreqAlt, 0.7f);
    EXPECT_EQ(plugin->getParameter(kFreq), 0.7f);
    plugin->setParameter(kFreq, 0.2f);
    EXPECT_EQ(plugin->getParameter(kFreqAlt), 0.2f);
}

TEST_F(PluginTest, IndicesOutsideTheTableReadZeroAndChangeNothing) {
    for (int32_t index : {-1, int32_t{kNumParams}, 10000, std::numeric_limits<int32_t>::min()}) {
        plugin->setParameter(index, 0.9f);
        EXPECT_EQ(plugin->getParameter(index), 0.0f) << index;
    }
    EXPECT_EQ(plugin->getParameter(kFreq), 0.48f);  // program 0 untouched
}

TEST_F(PluginTest, SensAttackAndReleaseDeriveWholeMilliseconds) {
    plugin->setParameter(kAttack, 0.02f);
    plugin->setParameter(kRelease, 0.02f);
    EXPECT_EQ(plugin->parameterDisplay(kAttack), "     19");
    EXPECT_EQ(plugin->parameterDisplay(kRelease), "     19");

    plugin->setParameter(kSens, 0.5f);  // so that the next is a change
    plugin->setParameter(kSens, 0.055f);
    EXPECT_EQ(plugin->getParameter(kSens), 0.055f);
    EXPECT_EQ(plugin->getParameter(kAttack), 0.055f);
    EXPECT_EQ(plugin->getParameter(kRelease), 0.11f);
    EXPECT_EQ(plugin->parameterDisplay(kAttack), "     54");
    EXPECT_EQ(plugin->parameterDisplay(kRelease), "    109");

    const struct {
        float sens;
        const char* attack;
        const char* release;
    } cases[] = {
        {1.5f, "   1500", "   3000"}, {-1.0f, "  -1000", "  -2000"},
        {1.0e10f, "Huge!", "Huge!"},  // saturated, not undefined
        {kNaN, "      0", "      0"}, {std::numeric_limits<float>::infinity(), "Huge!", "Huge!"},
    };
    for (const auto& c : cases) {
        plugin->setParameter(kSens, c.sens);
        EXPECT_EQ(plugin->parameterDisplay(kAttack), c.attack) << c.sens;
        EXPECT_EQ(plugin->parameterDisplay(kRelease), c.release) << c.sens;
    }
}

// Each case sets what it lists, then its own value, and reads the display of its index.
TEST_F(PluginTest, DisplayTexts) {
    using Settings = std::vector<std::pair<int32_t, float>>;
    const Settings freeX1 = {{kSync, 0.0f}, {kLfoRateMultiple, 0.0f}};
    const Settings freeX10 = {{kSync, 0.0f}, {kLfoRateMultiple, 0.5f}};
    const Settings freeX100 = {{kSync, 0.0f}, {kLfoRateMultiple, 1.0f}};
    const Settings syncedX1 = {{kSync, 1.0f}, {kLfoRateMultiple, 0.0f}};
    const Settings syncedX10 = {{kSync, 1.0f}, {kLfoRateMultiple, 0.5f}};
    const Settings syncedX100 = {{kSync, 1.0f}, {kLfoRateMultiple, 1.0f}};
    // Either side of the switches' thresholds, the doubles 0.33 and 0.66: the float 0.33 lies
    // above the double, and so does the float 0.66.
    const float below33 = std::nextafter(0.33f, 0.0f), below66 = std::nextafter(0.66f, 0.0f);
    const struct {
        int32_t index;
        float value;
        const char* text;
        Settings before = {};
    } cases[] = {
        {kFreq, 0.0f, "      0"},
        {kFreq, 1.0f, "  22050"},
        {kFreq, 0.5f, "  16366"},
        {kFreq, 0.1f, "   2875"},
        {kFreq, kNaN, "      0"},
        {kFreq, 1.0e30f, "  22050"},
        {kFreqAlt, 0.5f, "  16366"},
        {kQ, 0.285f, "0.284999"},  // fraction digits are cut, not rounded
        {kQ, 0.4f, "0.400000"},
        {kQ, 1.0f, "1.000000"},
        {kQ, kNaN, "NaN"},
        {kQ, -1.0e30f, "Huge!"},
        {kSens, 0.05f, "50/100"},
        {kSens, 0.055f, "54/109"},
        {kSens, 1.0f, "1000/2000"},
        {kSens, kNaN, "0/0"},
        {kSens, kInf, "Huge!"},
        {kBitCrush, 1.0f, "16"},
        {kBitCrush, 0.5f, "8"},
        {kBitCrush, 0.24f, "3"},
        {kBitCrush, 0.0f, "0"},
        {kBitCrush, -1.0e30f, "0"},
        {kBitCrush, 1.0e30f, "16"},
        {kModSource, 0.0f, "Manual"},
        {kModSource, below33, "Manual"},
        {kModSource, 0.33f, "LFO"},
        {kModSource, 0.5f, "LFO"},
        {kModSource, below66, "LFO"},
        {kModSource, 0.66f, "Envelope"},
        {kModSource, 1.0f, "Envelope"},
        {kModSource, kNaN, "Manual"},
        {kFilterType, 0.0f, "Low Pass"},
        {kFilterType, below33, "Low Pass"},
        {kFilterType, 0.33f, "Band Pass"},
        {kFilterType, 0.5f, "Band Pass"},
        {kFilterType, below66, "Band Pass"},
        {kFilterType, 0.66f, "High Pass"},
        {kFilterType, 1.0f, "High Pass"},
        {kFilterType, kNaN, "High Pass"},  // the filter's output for it
        {kSync, 1.0f, "On"},
        {kSync, 0.0f, "Off"},
        {kSync, 0.5f, "Off"},  // only exactly 1.0 synchronises
        {kLfoRateMultiple, 0.0f, "x1"},
        {kLfoRateMultiple, below33, "x1"},
        {kLfoRateMultiple, 0.33f, "x10"},
        {kLfoRateMultiple, 0.5f, "x10"},
        {kLfoRateMultiple, below66, "x10"},
        {kLfoRateMultiple, 0.66f, "x100"},
        {kLfoRateMultiple, 1.0f, "x100"},
        {kBeat, 0.0f, "1/1"},
        {kBeat, 0.16f, "1/1"},
        {kBeat, 0.17f, "1/2"},
        {kBeat, 0.34f, "1/4"},
        {kBeat, 0.5f, "1/8"},
        {kBeat, 0.61f, "1/8"},
        {kBeat, 0.67f, "1/16"},
        {kBeat, 0.99f, "1/32"},
        {kBeat, 1.0f, "1/64"},
        {kBeat, -1.0f, "1/1"},
        {kBeat, kNaN, "1/1"},
        {kReverseEnv, 0.0f, "Off"},
        {kReverseEnv, 1.0f, "On"},
        {kReverseEnv, 0.5f, "On"},  // anything but 0.0 reverses
        {kAttack, 0.02f, "     19"},
        {kRelease, 0.5f, "    500"},
        {kVolume, 0.0f, "-oo"},
        {kVolume, -0.5f, "-oo"},
        {kVolume, 1.0f, "0.000000"},
        {kVolume, 0.5f, "-6.02059"},
        {kVolume, kInf, "Huge!"},
        {kMidiNoteRange, 0.5f, "    175"},
        {kMidiNoteRange, 1.0f, "    350"},
        {kLfoEffect, 1.0f, "100"},
        {kLfoEffect, 0.5f, "50"},
        {kLfoEffect, 0.135f, "14"},
        {kLfoEffect, -kInf, "Huge!"},
        {kLfoRate, 0.125f, "0.125 Hz", freeX1},
        {kLfoRate, 0.5f, "5 Hz", freeX10},
        {kLfoRate, 1.0f, "99.9 Hz", freeX100},
        {kLfoRate, 1.0e30f, "9.99e+29 Hz", freeX1},
        {kLfoRate, kNaN, "NaN", freeX1},
        {kLfoRate, 0.125f, "1/bar", syncedX1},
        {kLfoRate, 0.0f, "0/bar", syncedX1},
        {kLfoRate, 0.5f, "40/bar", syncedX10},
        {kLfoRate, 1.0f, "800/bar", syncedX100},
        {kLfoRate, 1.0e30f, "Huge!", syncedX100},
        {kEnvEffect, 0.94f, "94"},
        {kEnvEffect, 0.0f, "0"},
        {kSpare, 0.8f, "-"},
        {kScrambleDry, 1.0f, "On"},
        {kScrambleDry, 0.0f, "Off"},
        {kScrambleWet, 1.0f, "On"},
        {kScrambleWet, 0.5f, "Off"},
        {kMix, 0.0f, "100/0"},  // the value is the dry share
        {kMix, 0.375f, "62/38"},
        {kMix, 0.66f, "34/66"},
        {kMix, 1.0f, "0/100"},
        {kMix, kNaN, "NaN"},
        {kMix, -1.0e30f, "Huge!"},
        {kOutputVolume, 0.5f, "0.000000"},  // the gain is twice the value
        {kOutputVolume, 1.0f, "6.020599"},
        {kOutputVolume, 0.25f, "-6.02059"},
        {kOutputVolume, 0.0f, "-oo"},
    };
    for (const auto& c : cases) {
        for (const auto& [index, value] : c.before) plugin->setParameter(index, value);
        plugin->setParameter(c.index, c.value);
        EXPECT_EQ(display(*plugin, c.index), c.text) << c.index << " at " << c.value;
    }
}

// The free LFO's rate in Hz follows the host's rate: the phase advances by frames.
TEST_F(PluginTest, LfoRateInHertzFollowsTheSampleRate) {
    plugin->setSampleRate(88200.0f);
    plugin->setParameter(kLfoRate, 0.125f);
    EXPECT_EQ(display(*plugin, kLfoRate), "0.25 Hz");
}

// A readout shows what it holds: the display takes no part in the decay of the MIDI activity,
// and the smoothed cutoff and the meters read as the parameters of their kind do.
TEST_F(PluginTest, ReadoutsShowWhatTheyHold) {
    EXPECT_EQ(display(*plugin, kMidiActivity), "0");
    EXPECT_EQ(display(*plugin, kEnvelopeOut), "      0");
    EXPECT_EQ(display(*plugin, kVuLeft), "-oo");
    EXPECT_EQ(display(*plugin, kVuRight), "-oo");

    plugin->sendMidi({{0x90, 60, 100}});
    EXPECT_EQ(display(*plugin, kMidiActivity), "100");
    EXPECT_EQ(display(*plugin, kMidiActivity), "100");
    EXPECT_EQ(plugin->getParameter(kMidiActivity), 1.0f);
    EXPECT_EQ(display(*plugin, kMidiActivity), "90");

    plugin->timeInfo = testing_support::hostTime;
    plugin->setParameter(kModSource, 0.0f);
    std::vector<float> inL(2048), inR(2048), outL(2048), outR(2048);
    for (size_t i = 0; i < inL.size(); ++i) {
        inL[i] = 0.8f * std::sin(0.05f * i);
        inR[i] = 0.2f * std::sin(0.05f * i);
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    plugin->processReplacing(in, out, 2048);

    const float cutoff = plugin->getParameter(kEnvelopeOut);
    const float left = plugin->getParameter(kVuLeft), right = plugin->getParameter(kVuRight);
    ASSERT_GT(cutoff, 0.0f);
    ASSERT_GT(left, right);
    ASSERT_GT(right, 0.0f);
    const std::string shown[] = {display(*plugin, kEnvelopeOut), display(*plugin, kVuLeft),
                                 display(*plugin, kVuRight)};
    plugin->setParameter(kFreq, cutoff);
    EXPECT_EQ(shown[0], display(*plugin, kFreq));
    plugin->setParameter(kVolume, left);
    EXPECT_EQ(shown[1], display(*plugin, kVolume));
    plugin->setParameter(kVolume, right);
    EXPECT_EQ(shown[2], display(*plugin, kVolume));
}

TEST_F(PluginTest, FreqDisplayFollowsTheSampleRate) {
    plugin->setParameter(kFreq, 1.0f);
    plugin->setSampleRate(96000.0f);
    EXPECT_EQ(plugin->parameterDisplay(kFreq), "  48000");
    plugin->setParameter(kFreq, 0.5f);
    EXPECT_EQ(plugin->parameterDisplay(kFreq), "  35627");
}

TEST_F(PluginTest, SyncResetsTheLfoRateAndMultipleWhateverItsValue) {
    for (float sync : {0.0f, 1.0f, 0.5f, kNaN}) {
        plugin->setParameter(kSync, 0.25f);  // so that the next is a change
        plugin->setParameter(kLfoRate, 0.9f);
        plugin->setParameter(kLfoRateMultiple, 1.0f);
        plugin->setParameter(kSync, sync);
        if (std::isnan(sync))
            EXPECT_TRUE(std::isnan(plugin->getParameter(kSync)));
        else
            EXPECT_EQ(plugin->getParameter(kSync), sync);
        EXPECT_EQ(plugin->getParameter(kLfoRate), 0.125f);
        EXPECT_EQ(plugin->getParameter(kLfoRateMultiple), 0.0f);
    }
}

// Hosts set every value again after restoring a state that already holds them, in an order of
// their own (Qtractor: the chunk, then each parameter): Sync or Sens set to the value it holds
// leaves what it would set alone. A program change sets them off all the same.
TEST_F(PluginTest, SyncOrSensSetToTheValueItHoldsSetsNothingOff) {
    for (float sync : {0.0f, 1.0f, kNaN}) {
        plugin->setParameter(kSync, sync);
        plugin->setParameter(kLfoRate, 0.9f);
        plugin->setParameter(kLfoRateMultiple, 1.0f);
        plugin->setParameter(kSync, sync);
        EXPECT_EQ(plugin->getParameter(kLfoRate), 0.9f) << sync;
        EXPECT_EQ(plugin->getParameter(kLfoRateMultiple), 1.0f) << sync;
    }
    plugin->setParameter(kSens, 0.3f);
    plugin->setParameter(kAttack, 0.02f);
    plugin->setParameter(kRelease, 0.7f);
    plugin->setParameter(kSens, 0.3f);
    EXPECT_EQ(plugin->getParameter(kAttack), 0.02f);
    EXPECT_EQ(plugin->getParameter(kRelease), 0.7f);

    // Program 0 holds Sync 0 and its LFO Rate; Sync as it stands still resets the LFO.
    plugin->setProgram(0);
    plugin->setParameter(kLfoRate, 0.9f);
    plugin->setProgram(0);
    EXPECT_EQ(plugin->getParameter(kLfoRate), 0.125f);
    EXPECT_EQ(plugin->getParameter(kLfoRateMultiple), 0.0f);
}
