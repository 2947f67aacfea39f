// Audio through the VST 3 module, against the VST 2 plug-in's binary driven alike: every program
// with a transport and without one, settings at their offsets, notes to the MIDI activity, the
// host's silence flags, calls of no frames that only carry settings, changes of nothing the
// host can set, and steps handed over as floats.
#include <cmath>
#include <limits>

#include "ParameterTable.h"
#include "Renders.h"
#include "StateRecord.h"
#include "Vst3Fixture.h"

namespace vst3test {
namespace {

using ProcessTest = Vst3Test;

TEST_F(ProcessTest, EveryProgramSoundsAsTheVst2PluginWithTheSameTransport) {
    const Stereo in = signal(44100 * 3);
    for (int32_t program = 0; program < kNumPrograms; ++program) {
        SCOPED_TRACE(program);
        Plugin vst3(module);
        ASSERT_TRUE(vst3.start());
        RenderSetup setup;
        setup.program = program;
        const Stereo heard = renderVst3(vst3, in, setup);
        EXPECT_EQ(framesThatDiffer(heard, renderVst2(in, setup)), 0u);
    }
}

TEST_F(ProcessTest, WithoutAContextTheEffectGetsNoTimeInformation) {
    const Stereo in = signal(44100 * 2);
    for (int32_t program : {0, 2, 4}) {  // scrambling, synchronised to the bar
        SCOPED_TRACE(program);
        Plugin vst3(module);
        ASSERT_TRUE(vst3.start(48000.0, 300));
        RenderSetup setup;
        setup.rate = 48000.0;
        setup.block = 300;
        setup.program = program;
        setup.transport = false;
        setup.tempo = 133.0;  // the effect's own count stands in for 120 quarter notes a minute
        const Stereo heard = renderVst3(vst3, in, setup);
        EXPECT_EQ(framesThatDiffer(heard, renderVst2(in, setup)), 0u);
        setup.transport = true;
        EXPECT_GT(framesThatDiffer(heard, renderVst2(in, setup)), 0u) << "the transport counts";
    }
}

// The effect takes each setting at its offset, those of one offset in index order (kSync
// before the LFO's multiple and rate it resets, kSens before the attack and release it sets),
// whether a block has one change or many, and a program change before the settings there.
TEST_F(ProcessTest, SettingsAndProgramsReachTheEffectAtTheirOffsets) {
    const Stereo in = signal(44100);
    RenderSetup setup;
    setup.block = 512;
    setup.changes = {
        {100, kOutputVolume, 0.3f},
        {100, kQ, 0.8f},
        {700, kLfoRate, 0.7f},
        {700, kSync, 1.0f},
        {700, kModSource, 0.5f},
        {1023, kMix, 0.5f},
        {1024, kMix, 0.25f},
        {1500, kRelease, 1.5f},
        {1500, kSens, 0.4f},
        {2000, kBeat, 0.84f},  // in step 5, as program 9 holds it
        {3000, Change::kProgram, 9.0f},
        {3000, kFilterType, 0.0f},
        {3001, kFreq, 0.9f},
        {9000, kBitCrush, 0.3f},
        {9000, kScrambleWet, 1.0f},
        {9001, kScrambleWet, 0.0f},
        {20000, Change::kProgram, 1.0f},
    };
    for (bool transport : {false, true}) {
        SCOPED_TRACE(transport ? "with a transport" : "without one");
        setup.transport = transport;
        Plugin vst3(module);
        ASSERT_TRUE(vst3.start());
        EXPECT_EQ(framesThatDiffer(renderVst3(vst3, in, setup), renderVst2(in, setup)), 0u);
    }
}

// At 30000 Hz a block of 1000 frames has the readouts read once (30 times a second).
TEST_F(ProcessTest, ANoteOnRaisesTheMidiActivityThatTheHostReadsAsAnOutputChange) {
    ASSERT_TRUE(plugin->start(30000.0, 1000));
    const Stereo in = signal(1000);
    Stereo out = in;
    auto block = [&](EventList* events) {
        ParamChanges outputs;
        Plugin::Block b = blockOf(in, out, 0, 1000);
        b.events = events;
        b.outputChanges = &outputs;
        EXPECT_EQ(plugin->process(b), kResultOk);
        return outputs.of(kMidiActivity);
    };
    using Points = std::vector<std::pair<int32_t, ParamValue>>;
    EXPECT_EQ(block(nullptr), (Points{{0, 0.0}})) << "every readout once after the activation";
    EventList quiet;
    quiet.noteOff(10, 0, 60);
    quiet.noteOn(20, 3, 61, 0.0f);  // a note-on without velocity is a note-off
    EXPECT_EQ(block(&quiet), Points{}) << "no change, nothing sent";
    EventList played;
    played.noteOn(100, 5, 72, 0.8f);
    EXPECT_EQ(block(&played), (Points{{0, 1.0}}));
    EXPECT_EQ(block(nullptr), (Points{{0, static_cast<float>(1.0 - 0.1)}}))
        << "each read lowers it, as a VST 2 host's display does";

    ASSERT_EQ(plugin->component->activateBus(kEvent, kInput, 0, 0), kResultOk);
    for (int i = 0; i < 12; ++i) block(nullptr);  // until the activity is 0 again
    EXPECT_EQ(block(&played), Points{}) << "an event bus switched off takes no notes";
}

TEST_F(ProcessTest, AnInputMarkedSilentIsSilenceAndASilentOutputIsMarked) {
    ASSERT_TRUE(plugin->start());
    Plugin reference(module);
    ASSERT_TRUE(reference.start());
    const std::vector<float> nan(512, std::numeric_limits<float>::quiet_NaN());
    const Stereo garbage{nan, nan}, zeros{std::vector<float>(512), std::vector<float>(512)};
    for (int block = 0; block < 20; ++block) {
        SCOPED_TRACE(block);
        Stereo out{std::vector<float>(512), std::vector<float>(512)};
        Stereo expected = out;
        Plugin::Block b = blockOf(garbage, out, 0, 512), r = blockOf(zeros, expected, 0, 512);
        b.inputSilence = 3;
        ASSERT_EQ(plugin->process(b), kResultOk);
        ASSERT_EQ(reference.process(r), kResultOk);
        EXPECT_EQ(framesThatDiffer(out, expected), 0u);
        EXPECT_EQ(b.outputSilence, r.outputSilence);
    }

    const Stereo in = signal(512);
    Stereo out = in;
    Plugin::Block b = blockOf(in, out, 0, 512);
    ASSERT_EQ(plugin->process(b), kResultOk);
    EXPECT_EQ(b.outputSilence, 0u);
    ParamChanges mute;
    mute.add(kOutputVolume, 0, 0.0);
    b.changes = &mute;
    ASSERT_EQ(plugin->process(b), kResultOk);
    EXPECT_EQ(b.outputSilence, 3u) << "no output volume, no output";
}

// A host hands settings over in calls of no frames and no buffers, while processing or before.
TEST_F(ProcessTest, ACallOfNoFramesOnlyPassesItsSettingsOn) {
    auto settings = [](ParamID id, double value) {
        ParamChanges c;
        c.add(id, 0, value);
        return c;
    };
    ParamChanges before = settings(kQ, 0.9), during = settings(kOutputVolume, 0.25);
    Plugin::Block none;
    none.changes = &before;
    EXPECT_EQ(plugin->process(none), kResultOk) << "not yet active";
    ASSERT_TRUE(plugin->start());
    const Stereo in = signal(4096);
    RenderSetup setup;
    Stereo heard{std::vector<float>(4096), std::vector<float>(4096)};
    for (int64_t b = 0; b < 4096; b += 512) {
        if (b == 2048) {
            none.changes = &during;
            ASSERT_EQ(plugin->process(none), kResultOk);
        }
        Plugin::Block block = blockOf(in, heard, b, 512);
        ProcessContext context = contextAt(vsthost::SteadyTransport{}, b);
        block.context = &context;
        ASSERT_EQ(plugin->process(block), kResultOk);
    }
    setup.changes = {{0, kQ, 0.9f}, {2048, kOutputVolume, 0.25f}};
    EXPECT_EQ(framesThatDiffer(heard, renderVst2(in, setup)), 0u);
}

TEST_F(ProcessTest, ChangesOfWhatTheHostCannotSetAreNone) {
    ASSERT_TRUE(plugin->start());
    const Stereo in = signal(2048);
    Stereo heard{std::vector<float>(2048), std::vector<float>(2048)};
    for (int64_t b = 0; b < 2048; b += 512) {
        ParamChanges changes;
        for (ParamID id : {ParamID{kFreqAlt}, ParamID{kSpare}, ParamID{kVuLeft},
                           ParamID{kMidiActivity}, ParamID{kNumParams}, ParamID{999}})
            changes.add(id, 17, 0.77);
        Plugin::Block block = blockOf(in, heard, b, 512);
        block.changes = &changes;
        ASSERT_EQ(plugin->process(block), kResultOk);
    }
    RenderSetup setup;
    setup.transport = false;
    EXPECT_EQ(framesThatDiffer(heard, renderVst2(in, setup)), 0u);
}

// Hosts pass a step k / n as the nearest float too (Ardour 7.3 sends Beat's 5/6 as 0.8333333135,
// just below 5/6): the effect still takes step k, the float at or above k / n, as it takes k / n.
TEST_F(ProcessTest, AStepHandedOverAsTheNearestFloatIsThatStep) {
    ASSERT_TRUE(plugin->start());
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!state_record::restoresValue(i) || kParameters[i].steps == 0) continue;
        SCOPED_TRACE(kParameters[i].id);
        const int32_t steps = kParameters[i].steps - 1;
        for (int32_t k = 0; k <= steps; ++k) {
            const double step = static_cast<double>(k) / steps;
            float expected = static_cast<float>(step);
            if (expected < step) expected = std::nextafter(expected, 2.0f);
            for (double sent : {step, static_cast<double>(static_cast<float>(step))}) {
                ParamChanges changes;
                changes.add(static_cast<ParamID>(i), 0, sent);
                Plugin::Block none;
                none.changes = &changes;
                ASSERT_EQ(plugin->process(none), kResultOk);
                state_record::State held;
                const std::vector<uint8_t> bytes = plugin->state();
                ASSERT_TRUE(state_record::read(bytes.data(), bytes.size(), &held));
                EXPECT_EQ(held.values[i], expected) << "step " << k << " sent as " << sent;
            }
        }
    }
}

}  // namespace
}  // namespace vst3test
