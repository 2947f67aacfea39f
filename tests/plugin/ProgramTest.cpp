// The program store through the binary: names, factory presets, setProgram and write-back.
#include <cstring>
#include <thread>
#include <vector>

#include "ParameterTable.h"
#include "TestSupport.h"

using testing_support::PluginTest;

namespace {

// What program p's record holds for a parameter: the preset's value, or the record's default.
float recorded(int32_t p, int32_t index) {
    for (const FactoryPreset& preset : kFactoryPresets) {
        if (preset.program != p) continue;
        for (int c = 0; c < kPresetColumnCount; ++c)
            if (kPresetColumns[c] == index) return preset.values[c];
    }
    return kParameters[index].programDefault;
}

std::string nameOf(int32_t p) {
    for (const FactoryPreset& preset : kFactoryPresets)
        if (preset.program == p) return preset.name;
    return kDefaultProgramName;
}

}  // namespace

TEST_F(PluginTest, StartsOnScr1AndNamesEveryProgram) {
    EXPECT_EQ(plugin->program(), 0);
    EXPECT_EQ(plugin->programName(), "Scr1");
    for (int32_t p = 0; p < 16; ++p) {
        std::string name;
        EXPECT_TRUE(plugin->programNameIndexed(p, &name)) << p;
        EXPECT_EQ(name, nameOf(p));
    }
    const struct {
        int32_t program;
        const char* name;
    } named[] = {{3, "ZebPres"}, {6, "Morvo"}, {12, "Junglize"}, {15, "Sweep"}};
    for (const auto& n : named) {
        std::string name;
        plugin->programNameIndexed(n.program, &name);
        EXPECT_EQ(name, n.name);
    }
    for (int32_t p : {-1, 16, 1000}) {
        char buffer[24];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, p, 0, buffer), 0) << p;
        EXPECT_EQ(buffer[0], '#');
    }
}

// Every value a program keeps reaches the effect, except what the program change sets itself:
// kReverseEnv off, the LFO's rate 0.125 and multiple x1 (kSync's side effects), and the attack
// and release times from kSens.
TEST_F(PluginTest, EveryProgramAppliesItsValuesAndEndsWithTheLfoReset) {
    for (int32_t p = 0; p < 16; ++p) {
        SCOPED_TRACE(p);
        plugin->setParameter(kReverseEnv, 1.0f);
        plugin->setProgram(p);
        EXPECT_EQ(plugin->program(), p);
        EXPECT_EQ(plugin->programName(), nameOf(p));
        for (int32_t index : kProgramOrder) {
            float expected = recorded(p, index);
            if (index == kReverseEnv || index == kLfoRateMultiple) expected = 0.0f;
            if (index == kLfoRate) expected = 0.125f;
            EXPECT_EQ(plugin->getParameter(index), expected) << kParameters[index].id;
        }
        EXPECT_EQ(plugin->getParameter(kFreqAlt), recorded(p, kFreq));
        EXPECT_EQ(plugin->getParameter(kAttack), recorded(p, kSens));
        EXPECT_EQ(plugin->getParameter(kRelease), recorded(p, kSens) + recorded(p, kSens));
    }
    // A few values as the factory presets give them.
    const struct {
        int32_t program, index;
        float value;
    } spots[] = {{0, kBeat, 0.61f},       {0, kScrambleWet, 1.0f},   {1, kBeat, 0.7f},
                 {4, kFilterType, 0.0f},  {10, kOutputVolume, 0.1f}, {12, kEnvEffect, 0.0f},
                 {14, kLfoEffect, 0.17f}, {3, kSens, 1.0f}};
    for (const auto& spot : spots) {
        plugin->setProgram(spot.program);
        EXPECT_EQ(plugin->getParameter(spot.index), spot.value)
            << spot.program << " " << kParameters[spot.index].id;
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
    plugin->updateDisplayRequests = 0;
    for (int32_t p : {-1, 16, 1000}) {
        plugin->setProgram(p);
        EXPECT_EQ(plugin->program(), 5) << p;
        EXPECT_EQ(plugin->getParameter(kFreq), 0.11f) << p;
    }
    EXPECT_EQ(plugin->updateDisplayRequests, 0) << "nothing changed";
}

// A program change asks the host to read the parameters again, or its generic controls stay
// where they were; it asks from the thread that changed the program, never from one that
// processes audio. Each case changes the program on a thread of its own.
TEST_F(PluginTest, AProgramChangeAsksTheHostToShowTheNewValuesExceptOnTheAudioThread) {
    EXPECT_EQ(plugin->updateDisplayRequests, 0) << "construction selects program 0 unasked";

    enum class Before { nothing, processing, events };
    const struct {
        const char* name;
        Before before;  // what the thread ran before it changed the program
        int32_t level;  // what the host says the thread is
        int requests;
    } cases[] = {
        {"a thread of the user interface", Before::nothing, kVstProcessLevelUser, 1},
        {"a thread the host says nothing of", Before::nothing, kVstProcessLevelUnknown, 1},
        {"a thread rendering offline", Before::nothing, kVstProcessLevelOffline, 1},
        {"the host's audio thread", Before::nothing, kVstProcessLevelRealtime, 0},
        {"the host's prefetch thread", Before::nothing, kVstProcessLevelPrefetch, 0},
        {"a thread that has processed a block", Before::processing, kVstProcessLevelUnknown, 0},
        {"the same, the host calling it user", Before::processing, kVstProcessLevelUser, 0},
        {"a thread that has handed over events", Before::events, kVstProcessLevelUnknown, 0},
    };
    plugin->timeInfo = testing_support::hostTime;
    std::vector<float> left(64), right(64);
    float* io[2] = {left.data(), right.data()};
    int32_t program = 5;
    for (const auto& c : cases) {
        plugin->processLevel = c.level;
        plugin->updateDisplayRequests = 0;
        program = program == 5 ? 6 : 5;
        std::thread thread([&] {
            if (c.before == Before::processing) plugin->processReplacing(io, io, 64);
            if (c.before == Before::events) plugin->sendMidi({{0x90, 60, 100}});
            plugin->setProgram(program);
        });
        thread.join();
        EXPECT_EQ(plugin->program(), program) << c.name;
        EXPECT_EQ(plugin->updateDisplayRequests, c.requests) << c.name;
    }

    // Nor does anything else ask.
    plugin->processLevel = kVstProcessLevelUser;
    plugin->updateDisplayRequests = 0;
    plugin->setParameter(kQ, 0.3f);
    plugin->setParameter(kSync, 1.0f);
    plugin->setProgramName("Other");
    EXPECT_EQ(plugin->updateDisplayRequests, 0);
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
