// The program store through the binary: names, factory presets, setProgram and write-back.
#include <cstring>

#include "MyVst.h"
#include "TestSupport.h"

using testing_support::PluginTest;

namespace {

// The values each factory program leaves in effect, in parameter order of the columns.
struct Applied {
    const char* name;
    float freq, q, filterType, modSource, sens, lfoEffect, envEffect, bitCrush, scrambleDry,
        scrambleWet, mix, beat, outputVolume;
};

const Applied kPrograms[16] = {
    {"Scr1", 0.48f, 0.285f, 0.5f, 1, 0.055f, 1, 1, 0.24f, 0, 1, 0.375f, 0.61f, 0.5f},
    {"Funky", 0.095f, 0.635f, 1, 0.5f, 0.055f, 1, 1, 0.68f, 0, 1, 0.35f, 0.7f, 0.5f},
    {"Scram", 0.08f, 0.765f, 0.5f, 0.5f, 0.055f, 1, 1, 0.71f, 1, 0, 0.66f, 0.7f, 0.5f},
    {"ZebPres", 0.4f, 0.4f, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0.6f, 0.5f},
    {"LFOla", 0.14f, 0.525f, 0, 0, 0.055f, 1, 1, 0.215f, 1, 0, 0.405f, 0.67f, 0.5f},
    {"Woaww", 0.515f, 0.515f, 0, 1, 0.045f, 0.5f, 0.94f, 1, 0, 0, 0, 0.6f, 0.5f},
    {"Morvo", 0.52f, 0.545f, 0.5f, 1, 0.14f, 0.5f, 0.94f, 0.925f, 0, 0, 0, 0.6f, 0.5f},
    {"viril", 0.4f, 0.3f, 1, 1, 0.03f, 1, 1, 1, 0, 0, 0, 0.6f, 0.5f},
    {"Bloody", 0.7f, 0.3f, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0.6f, 0.5f},
    {"Crush", 0.54f, 0.325f, 0, 1, 0.23f, 1, 1, 0.11f, 0, 0, 0, 0.6f, 0.5f},
    {"Drastic", 0.4f, 0.395f, 0.5f, 0.5f, 0.22f, 1, 1, 0.08f, 0, 0, 0, 0.6f, 0.1f},
    {"Stnth", 0.55f, 0.63f, 0.5f, 1, 0.625f, 1, 1, 0.97f, 0, 0, 0, 0.6f, 0.5f},
    {"Junglize", 0.4f, 0.87f, 0, 0.5f, 0.15f, 0.135f, 0, 0.16f, 0, 0, 0, 0.6f, 0.3f},
    {"Distorted", 0.065f, 0.25f, 0.5f, 0, 0.28f, 1, 1, 0.1f, 0, 0, 0, 0.6f, 0.3f},
    {"LFOCrush", 0.17f, 0.295f, 0, 0.5f, 0.045f, 0.17f, 0.705f, 0.1f, 0, 0, 0, 0.6f, 0.3f},
    {"Sweep", 0.55f, 0.63f, 0.5f, 0.5f, 0.625f, 1, 0.035f, 1, 0, 0, 0, 0.6f, 0.5f},
};

}  // namespace

TEST_F(PluginTest, StartsOnScr1AndNamesEveryProgram) {
    EXPECT_EQ(plugin->program(), 0);
    EXPECT_EQ(plugin->programName(), "Scr1");
    for (int32_t p = 0; p < 16; ++p) {
        std::string name;
        EXPECT_TRUE(plugin->programNameIndexed(p, &name)) << p;
        EXPECT_EQ(name, kPrograms[p].name);
    }
    for (int32_t p : {-1, 16, 1000}) {
        char buffer[24];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, p, 0, buffer), 0) << p;
        EXPECT_EQ(buffer[0], '#');
    }
}

TEST_F(PluginTest, EveryProgramAppliesItsValuesAndEndsWithTheLfoReset) {
    for (int32_t p = 0; p < 16; ++p) {
        SCOPED_TRACE(p);
        plugin->setParameter(kReverseEnv, 1.0f);
        plugin->setProgram(p);
        const Applied& a = kPrograms[p];
        EXPECT_EQ(plugin->program(), p);
        EXPECT_EQ(plugin->programName(), a.name);
        EXPECT_EQ(plugin->getParameter(kFreq), a.freq);
        EXPECT_EQ(plugin->getParameter(kQ), a.q);
        EXPECT_EQ(plugin->getParameter(kFilterType), a.filterType);
        EXPECT_EQ(plugin->getParameter(kModSource), a.modSource);
        EXPECT_EQ(plugin->getParameter(kSens), a.sens);
        EXPECT_EQ(plugin->getParameter(kAttack), a.sens);
        EXPECT_EQ(plugin->getParameter(kRelease), a.sens + a.sens);
        EXPECT_EQ(plugin->getParameter(kLfoEffect), a.lfoEffect);
        EXPECT_EQ(plugin->getParameter(kEnvEffect), a.envEffect);
        EXPECT_EQ(plugin->getParameter(kBitCrush), a.bitCrush);
        EXPECT_EQ(plugin->getParameter(kScrambleDry), a.scrambleDry);
        EXPECT_EQ(plugin->getParameter(kScrambleWet), a.scrambleWet);
        EXPECT_EQ(plugin->getParameter(kMix), a.mix);
        EXPECT_EQ(plugin->getParameter(kBeat), a.beat);
        EXPECT_EQ(plugin->getParameter(kOutputVolume), a.outputVolume);
        EXPECT_EQ(plugin->getParameter(kSync), 0.0f);
        EXPECT_EQ(plugin->getParameter(kVolume), 0.0f);
        EXPECT_EQ(plugin->getParameter(kReverseEnv), 0.0f);
        EXPECT_EQ(plugin->getParameter(kLfoRate), 0.125f);
        EXPECT_EQ(plugin->getParameter(kLfoRateMultiple), 0.0f);
    }
    plugin->setProgram(8);
    EXPECT_EQ(plugin->parameterDisplay(kAttack), "      0");
    EXPECT_EQ(plugin->parameterDisplay(kRelease), "      0");
}

TEST_F(PluginTest, QFilterTypeAndVolumeAreWrittenBackOthersAreLost) {
    plugin->setParameter(kQ, 0.9f);
    plugin->setParameter(kFilterType, 0.0f);
    plugin->setParameter(kVolume, 0.7f);
    plugin->setParameter(kFreq, 0.9f);
    plugin->setParameter(kMix, 0.8f);
    plugin->setProgram(1);
    EXPECT_EQ(plugin->getParameter(kQ), 0.635f);
    plugin->setProgram(0);
    EXPECT_EQ(plugin->getParameter(kQ), 0.9f);
    EXPECT_EQ(plugin->getParameter(kFilterType), 0.0f);
    EXPECT_EQ(plugin->getParameter(kVolume), 0.7f);
    EXPECT_EQ(plugin->getParameter(kFreq), 0.48f);
    EXPECT_EQ(plugin->getParameter(kMix), 0.375f);
}

TEST_F(PluginTest, ProgramNumbersOutsideTheStoreChangeNothing) {
    plugin->setProgram(5);
    plugin->setParameter(kFreq, 0.11f);
    for (int32_t p : {-1, 16, 1000}) {
        plugin->setProgram(p);
        EXPECT_EQ(plugin->program(), 5) << p;
        EXPECT_EQ(plugin->getParameter(kFreq), 0.11f) << p;
    }
}

TEST_F(PluginTest, ProgramNamesAreKeptToTwentyThreeCharactersAndZebPresetIsNumbered) {
    plugin->setProgram(5);
    plugin->setProgramName("ZebPreset");
    EXPECT_EQ(plugin->programName(), "ZebPreset 6");
    std::string name;
    ASSERT_TRUE(plugin->programNameIndexed(5, &name, 7));
    EXPECT_EQ(name, "ZebPreset");

    const struct {
        std::string given, kept;
    } cases[] = {
        {"", ""},
        {std::string(23, 'a'), std::string(23, 'a')},
        {std::string(24, 'b'), std::string(23, 'b')},
        {std::string(200, 'c'), std::string(23, 'c')},
        {"ZebPres", "ZebPres"},
    };
    for (const auto& c : cases) {
        plugin->setProgramName(c.given);
        EXPECT_EQ(plugin->programName(), c.kept);
        ASSERT_TRUE(plugin->programNameIndexed(5, &name));
        EXPECT_EQ(name, c.kept);
    }
    std::string other;
    ASSERT_TRUE(plugin->programNameIndexed(4, &other));
    EXPECT_EQ(other, "LFOla");
}
