// The component's state: the record of the effect (the program, its name, the 27 values), which
// comes back whole, values as saved, into the processor and the controller alike; which a host
// may restore while processing; and which is refused, without harm, in any other form.
#include <cstring>
#include <functional>

#include "AwkwardState.h"
#include "Identity.h"
#include "ParameterTable.h"
#include "Renders.h"
#include "StateRecord.h"
#include "Vst3Fixture.h"

namespace vst3test {
namespace {

using StateTest = Vst3Test;
using Bytes = std::vector<uint8_t>;

Bytes recordOf(const state_record::State& s) {
    uint8_t bytes[state_record::kSize];
    state_record::write(s, bytes);
    return Bytes(bytes, bytes + sizeof bytes);
}

state_record::State stateOf(const Bytes& b) {
    state_record::State s;
    EXPECT_TRUE(state_record::read(b.data(), b.size(), &s));
    return s;
}

state_record::State awkward() { return testing_support::awkwardState(10, "Saved"); }

bool isSetting(int32_t i) {
    return kParameters[i].symbol && kParameters[i].kind == ParameterKind::user;
}

TEST_F(StateTest, TheStateIsTheRecordOfWhatTheEffectHolds) {
    const Bytes bytes = plugin->state();
    ASSERT_EQ(bytes.size(), state_record::kSize);
    const state_record::State s = stateOf(bytes);
    EXPECT_EQ(s.program, 0);
    EXPECT_STREQ(s.name, "Scr1");
    auto vst2 = testing_support::loadPlugin(state.path());
    ASSERT_NE(vst2, nullptr);
    for (int32_t i = 0; i < kNumParams; ++i) {
        const float expected =
            kParameters[i].kind == ParameterKind::user ? vst2->getParameter(i) : 0.0f;
        EXPECT_EQ(s.values[i], expected) << kParameters[i].id;
    }
}

// The values come back as they were saved: set in index order after the program, each
// overwrites what Sync and Sens set off before it. The sound is the VST 2 plug-in's given the same
// program, name and values in that order.
TEST_F(StateTest, AStateComesBackWholeIntoTheProcessorAndTheController) {
    const state_record::State saved = awkward();
    ASSERT_EQ(plugin->setState(recordOf(saved)), kResultOk);
    EXPECT_EQ(plugin->state(), recordOf(saved));
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!isSetting(i)) continue;
        const double range = i == kRelease ? 2.0 : 1.0;
        EXPECT_EQ(plugin->controller->getParamNormalized(i), saved.values[i] / range)
            << kParameters[i].id;
    }
    EXPECT_EQ(plugin->controller->getParamNormalized(identity::kVst3ProgramChangeId), 10 / 15.0);

    ASSERT_TRUE(plugin->start());
    const Stereo in = signal(44100);
    RenderSetup setup;
    setup.program = -1;
    const Stereo heard = renderVst3(*plugin, in, setup);
    setup.changes.push_back({0, Change::kProgram, 10.0f});
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::restoresValue(i)) setup.changes.push_back({0, i, saved.values[i]});
    // The VST 2 host sets the values at one frame in index order, as the restore does.
    EXPECT_EQ(framesThatDiffer(heard, renderVst2(in, setup)), 0u);
}

TEST_F(StateTest, AStateRoundTripsThroughAnotherInstance) {
    ASSERT_TRUE(plugin->start());
    ParamChanges changes;
    changes.add(kQ, 0, 0.9);
    changes.add(kRelease, 0, 0.8);
    changes.add(identity::kVst3ProgramChangeId, 0, 6 / 15.0);
    Plugin::Block block;
    block.changes = &changes;
    ASSERT_EQ(plugin->process(block), kResultOk);
    const Bytes bytes = plugin->state();
    EXPECT_EQ(stateOf(bytes).program, 6);
    EXPECT_EQ(stateOf(bytes).values[kRelease], 1.6f);

    Plugin other(module);
    ASSERT_TRUE(other.ok());
    ASSERT_EQ(other.setState(bytes), kResultOk);
    EXPECT_EQ(other.state(), bytes);
    plugin->controller->setComponentState(nullptr);  // a host's slip: no stream, no change
    MemoryStream stream(bytes);
    ASSERT_EQ(plugin->controller->setComponentState(&stream), kResultOk);
    for (int32_t i = 0; i < kNumParams; ++i)
        EXPECT_EQ(other.controller->getParamNormalized(i),
                  plugin->controller->getParamNormalized(i))
            << kParameters[i].id;
}

// The VST 2 plug-in's program chunk is the same record: the component's state of an effect equals
// the chunk of the VST 2 plug-in that holds the same, and each takes the other's bytes.
TEST_F(StateTest, TheStateIsTheVst2PluginsProgramChunk) {
    auto vst2 = testing_support::loadPlugin(state.path());
    ASSERT_NE(vst2, nullptr);
    EXPECT_EQ(plugin->state(), vst2->chunk(true)) << "as they start";

    vst2->setProgram(10);
    vst2->setProgramName("Saved");
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::restoresValue(i)) vst2->setParameter(i, awkward().values[i]);
    const Bytes chunk = vst2->chunk(true);
    ASSERT_EQ(plugin->setState(chunk), kResultOk);
    EXPECT_EQ(plugin->state(), chunk);

    auto other = testing_support::loadPlugin(state.path());
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->setChunk(plugin->state(), true));
    EXPECT_EQ(other->chunk(true), chunk);
}

TEST_F(StateTest, AStreamThatHandsItsBytesOverInPartsIsReadWhole) {
    StreamInParts stream(recordOf(awkward()), 5);
    ASSERT_EQ(plugin->component->setState(&stream), kResultOk);
    EXPECT_EQ(plugin->state(), recordOf(awkward()));
}

TEST_F(StateTest, AnyOtherRecordIsRefusedAndChangesNothing) {
    const Bytes good = recordOf(awkward());
    auto putWord = [](Bytes& b, size_t at, uint32_t w) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(w >> (8 * i));
    };
    const struct {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"nothing", [](Bytes& b) { b.clear(); }},
        {"short", [](Bytes& b) { b.pop_back(); }},
        {"a byte too many", [](Bytes& b) { b.push_back(0); }},
        {"another magic", [](Bytes& b) { b[1] = 'X'; }},
        {"version 2", [&](Bytes& b) { putWord(b, 4, 2); }},
        {"program 16", [&](Bytes& b) { putWord(b, 8, 16); }},
        {"a name without its zero", [](Bytes& b) { std::fill_n(&b[12], 24, 'a'); }},
        {"26 values", [&](Bytes& b) { putWord(b, 36, 26); }},
        {"a NaN", [&](Bytes& b) { putWord(b, 40 + 4 * kMix, 0x7FC00000); }},
        {"an infinity", [&](Bytes& b) { putWord(b, 40 + 4 * kQ, 0x7F800000); }},
    };
    ASSERT_TRUE(plugin->start());
    const Bytes before = plugin->state();
    double normalized[kNumParams];
    for (int32_t i = 0; i < kNumParams; ++i)
        normalized[i] = plugin->controller->getParamNormalized(i);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        c.spoil(b);
        MemoryStream toProcessor(b), toController(b);
        EXPECT_EQ(plugin->component->setState(&toProcessor), kResultFalse);
        EXPECT_EQ(plugin->controller->setComponentState(&toController), kResultFalse);
        Plugin::Block block;
        ASSERT_EQ(plugin->process(block), kResultOk);
        EXPECT_EQ(plugin->state(), before);
        for (int32_t i = 0; i < kNumParams; ++i)
            EXPECT_EQ(plugin->controller->getParamNormalized(i), normalized[i]);
    }
}

// While processing, the state waits for the next block and is applied at its start; until then
// the host reads back the state it gave.
TEST_F(StateTest, AStateRestoredWhileProcessingTakesEffectAtTheNextBlock) {
    ASSERT_TRUE(plugin->start());
    const Stereo in = signal(8192);
    Stereo heard{std::vector<float>(8192), std::vector<float>(8192)};
    const state_record::State saved = awkward();
    for (int64_t b = 0; b < 8192; b += 512) {
        if (b == 4096) {
            ASSERT_EQ(plugin->setState(recordOf(saved)), kResultOk);
            EXPECT_EQ(plugin->state(), recordOf(saved)) << "before the block";
        }
        Plugin::Block block = blockOf(in, heard, b, 512);
        ASSERT_EQ(plugin->process(block), kResultOk);
    }
    EXPECT_EQ(plugin->state(), recordOf(saved));
    RenderSetup setup;
    setup.transport = false;
    setup.changes.push_back({4096, Change::kProgram, 10.0f});
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::restoresValue(i)) setup.changes.push_back({4096, i, saved.values[i]});
    EXPECT_EQ(framesThatDiffer(heard, renderVst2(in, setup)), 0u);
}

}  // namespace
}  // namespace vst3test
