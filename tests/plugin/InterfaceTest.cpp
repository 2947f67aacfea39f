// What a host sees of the plug-in binary: entry functions, the structure, the identity requests,
// canDo. What the identity is, the contract test holds (ContractTest.cpp).
#include <cstring>

#include "Identity.h"
#include "Library.h"
#include "ParameterTable.h"
#include "TestSupport.h"

using testing_support::PluginTest;

namespace {

int versionAnswer = 2400;
intptr_t VSTCALLBACK versionOnlyHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? versionAnswer : 0;
}

typedef AEffect*(VSTCALLBACK* Entry)(audioMasterCallback);

}  // namespace

TEST(EntryTest, BothEntryNamesCreateAnEffectAndAHostAnsweringVersionZeroGetsNull) {
    testing_support::TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    pluginhost::Library library;
    std::string error;
    ASSERT_TRUE(library.open(BRAKVANE_PLUGIN, &error)) << error;
    for (const char* name : identity::kVst2Entries) {
        SCOPED_TRACE(name);
        auto entry = reinterpret_cast<Entry>(library.symbol(name));
        ASSERT_NE(entry, nullptr);
        versionAnswer = 2400;
        AEffect* effect = entry(versionOnlyHost);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->magic, kEffectMagic);
        EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
        versionAnswer = 0;
        EXPECT_EQ(entry(versionOnlyHost), nullptr);
    }
    EXPECT_EQ(reinterpret_cast<Entry>(library.symbol("main_plugin")), nullptr);
}

TEST_F(PluginTest, AnnouncesStereoTheTablesProgramsAndParametersAndFlags) {
    const AEffect* e = plugin->effect();
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numPrograms, kNumPrograms);
    EXPECT_EQ(e->numParams, kNumParams);
    // Programs are chunks: hosts store the state whole rather than value by value.
    EXPECT_EQ(e->flags & (effFlagsHasVu | effFlagsCanReplacing | effFlagsProgramChunks),
              effFlagsHasVu | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ(e->flags & (effFlagsIsSynth | effFlagsCanDoubleReplacing), 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    EXPECT_EQ(plugin->program(), 0);
}

TEST_F(PluginTest, IdentityRequestsAnswerAnEffectOfTheInterfacesVersion) {
    EXPECT_EQ(plugin->category(), kPlugCategEffect);
    EXPECT_EQ(plugin->vstVersion(), 2300);
    for (const int32_t opcode : {effGetEffectName, effGetVendorString, effGetProductString}) {
        char text[64];
        EXPECT_EQ(plugin->dispatch(opcode, 0, 0, text), 1) << opcode;
    }
}

TEST_F(PluginTest, CanDoIsExactAndCaseSensitive) {
    const struct {
        const char* text;
        intptr_t answer;
    } cases[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"receiveVstTimeInfo", 1},
        {"receivevsttimeinfo", -1},
        {"ReceiveVstEvents", -1},
        {"receiveVstTimeInfo ", -1},
        {"sendVstMidiEvent", -1},
        {"", -1},
        {"bypass", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(plugin->canDo(c.text), c.answer) << c.text;
}

TEST_F(PluginTest, DefaultsOfTheInterfaceAndUnknownOpcodes) {
    EXPECT_EQ(plugin->dispatch(effIdentify), CCONST('N', 'v', 'E', 'f'));
    EXPECT_EQ(plugin->dispatch(effCanBeAutomated, 4), 1);
    EXPECT_EQ(plugin->dispatch(effGetTailSize), 0);
    EXPECT_EQ(plugin->dispatch(effGetChunk), 0);
    EXPECT_EQ(plugin->dispatch(effStartProcess), 0);
    EXPECT_EQ(plugin->dispatch(effStopProcess), 0);
    for (int32_t opcode = 80; opcode <= 2000; ++opcode)
        ASSERT_EQ(plugin->dispatch(opcode, 1, 1, nullptr, 1.0f), 0) << opcode;
    // getVu keeps its default and suspend does nothing visible.
    plugin->suspend();
    EXPECT_EQ(plugin->getParameter(kVuLeft), 0.0f);
}

TEST_F(PluginTest, AsksForMidiAtConstructionAndEveryResume) {
    const int atConstruction = plugin->wantMidiRequests;
    EXPECT_EQ(atConstruction, 1);
    plugin->resume();
    plugin->resume();
    EXPECT_EQ(plugin->wantMidiRequests, 3);
}
