// The 27 parameters through the binary: setter side effects, getter, names, labels, displays.
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "ParameterTable.h"
#include "TestSupport.h"

using testing_support::PluginTest;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Runs a text request on a buffer full of '#' and tells whether the plug-in wrote anything.
std::string textOrUntouched(vsthost::Plugin& p, int32_t opcode, int32_t index) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    buffer[63] = 0;
    p.dispatch(opcode, index, 0, buffer);
    return buffer[0] == '#' && buffer[1] == '#' ? "<untouched>" : std::string(buffer);
}

}  // namespace

TEST_F(PluginTest, NamesAndLabelsAndTheBuffersLeftAlone) {
    const struct {
        int32_t index;
        const char* name;
        const char* label;
    } cases[] = {
        {kFreq, "Freq", "Hz"},
        {kQ, "Q", "factor"},
        {kSens, "<untouched>", "<untouched>"},
        {kFilterType, "Filter Type", ""},
        {kAttack, "Attack", "<untouched>"},
        {kRelease, "Release", "<untouched>"},
        {kVolume, "Volume", "dB"},
        {kMidiNoteRange, "Midi Note Range", "<untouched>"},
        {kMix, "<untouched>", "<untouched>"},
        {-1, "<untouched>", "<untouched>"},
        {27, "<untouched>", "<untouched>"},
        {10000, "<untouched>", "<untouched>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textOrUntouched(*plugin, effGetParamName, c.index), c.name) << c.index;
        EXPECT_EQ(textOrUntouched(*plugin, effGetParamLabel, c.index), c.label) << c.index;
    }
    for (int32_t index : {int32_t(kSens), int32_t(kBitCrush), int32_t(kSync), int32_t(kBeat), int32_t(kMix), int32_t(kSpare), -1, 27})
        EXPECT_EQ(textOrUntouched(*plugin, effGetParamDisplay, index), "<untouched>") << index;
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
    for (int32_t index : {-1, 27, 10000, std::numeric_limits<int32_t>::min()}) {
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
        {1.5f, "   1500", "   3000"},
        {-1.0f, "  -1000", "  -2000"},
        {1.0e10f, "Huge!", "Huge!"},   // saturated, not undefined
        {kNaN, "      0", "      0"},
        {std::numeric_limits<float>::infinity(), "Huge!", "Huge!"},
    };
    for (const auto& c : cases) {
        plugin->setParameter(kSens, c.sens);
        EXPECT_EQ(plugin->parameterDisplay(kAttack), c.attack) << c.sens;
        EXPECT_EQ(plugin->parameterDisplay(kRelease), c.release) << c.sens;
    }
}

TEST_F(PluginTest, DisplayTexts) {
    const struct {
        int32_t index;
        float value;
        const char* text;
    } cases[] = {
        {kQ, 0.285f, "0.284999"},
        {kQ, 0.4f, "0.400000"},
        {kQ, 1.0f, "1.000000"},
        {kVolume, 0.0f, "-oo"},
        {kVolume, -0.5f, "-oo"},
        {kVolume, 1.0f, "0.000000"},
        {kVolume, 0.5f, "-6.02059"},
        {kFilterType, 0.0f, "Low Pass"},
        {kFilterType, 0.33f, "Band Pass"},  // the float 0.33 lies above the double 0.33
        {kFilterType, 0.5f, "Band Pass"},
        {kFilterType, 0.66f, "High Pass"},
        {kFilterType, 1.0f, "High Pass"},
        {kMidiNoteRange, 0.5f, "    175"},
        {kMidiNoteRange, 1.0f, "    350"},
        {kFreq, 0.0f, "      0"},
        {kFreq, 1.0f, "  22050"},
        {kFreq, 0.5f, "  16366"},
        {kFreq, 0.1f, "   2875"},
    };
    for (const auto& c : cases) {
        plugin->setParameter(c.index, c.value);
        EXPECT_EQ(plugin->parameterDisplay(c.index), c.text) << c.index << " at " << c.value;
    }
    plugin->setParameter(kFilterType, kNaN);
    EXPECT_EQ(textOrUntouched(*plugin, effGetParamDisplay, kFilterType), "<untouched>");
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
