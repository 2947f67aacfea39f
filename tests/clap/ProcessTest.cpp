// Audio through the CLAP plug-in against the VST 2 plug-in's binary driven alike: every program
// with a transport and without one, settings at their frames, a transport told again where the
// plug-in counts already or somewhere else, notes and MIDI to the MIDI activity, what the effect
// sets off and the readouts as values for the host, and blocks of no frames.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ClapFixture.h"
#include "ClapRenders.h"
#include "ParameterTable.h"

namespace claptest {
namespace {

using ProcessTest = ClapTest;
using ::testing::ElementsAre;

Instance::Block blockOf(const Stereo& in, Stereo& out, int64_t at, uint32_t frames) {
    Instance::Block b;
    b.in[0] = &in.l[at];
    b.in[1] = &in.r[at];
    b.out[0] = &out.l[at];
    b.out[1] = &out.r[at];
    b.frames = frames;
    return b;
}

TEST_F(ProcessTest, EveryProgramSoundsAsTheVst2PluginWithTheSameTransport) {
    const Stereo in = signal(44100 * 3);
    for (int32_t program = 0; program < kNumPrograms; ++program) {
        SCOPED_TRACE(program);
        Instance clap(module, host);
        ASSERT_TRUE(clap.start());
        RenderSetup setup;
        setup.program = program;
        EXPECT_EQ(framesThatDiffer(renderClap(clap, in, setup), renderVst2(in, setup)), 0u);
    }
}

TEST_F(ProcessTest, WithoutATransportTheEffectGetsNoTimeInformation) {
    const Stereo in = signal(44100 * 2);
    for (int32_t program : {0, 2, 4}) {  // scrambling, synchronised to the bar
        SCOPED_TRACE(program);
        Instance clap(module, host);
        ASSERT_TRUE(clap.start(48000.0, 300));
        RenderSetup setup;
        setup.rate = 48000.0;
        setup.block = 300;
        setup.program = program;
        setup.transport = false;
        setup.tempo = 133.0;  // the effect's own count stands in for 120 quarter notes a minute
        const Stereo heard = renderClap(clap, in, setup);
        EXPECT_EQ(framesThatDiffer(heard, renderVst2(in, setup)), 0u);
        setup.transport = true;
        EXPECT_GT(framesThatDiffer(heard, renderVst2(in, setup)), 0u) << "the transport counts";
    }
}

// The effect takes each setting at its frame, those of one frame in index order (kSync before the
// LFO's multiple and rate it resets, kSens before the attack and release it sets), whether a
// block has one change or many. A stepped setting comes as its step.
TEST_F(ProcessTest, SettingsReachTheEffectAtTheirFrames) {
    const Stereo in = signal(44100);
    RenderSetup setup;
    setup.block = 512;
    setup.changes = {
        {100, kOutputVolume, 0.3f}, {100, kQ, 0.8f},
        {700, kLfoRate, 0.7f},      {700, kSync, 1.0f},
        {700, kModSource, 0.5f},    {1023, kMix, 0.5f},
        {1024, kMix, 0.25f},        {1500, kRelease, 1.5f},
        {1500, kSens, 0.4f},        {2000, kBeat, stepValue(kBeat, 5)},
        {3000, kFilterType, 0.0f},  {3001, kFreq, 0.9f},
        {9000, kBitCrush, 0.3f},    {9000, kScrambleWet, 1.0f},
        {9001, kScrambleWet, 0.0f}, {15000, kLfoRate, 0.7f},  // what Sync reset, set again
    };
    for (bool transport : {false, true}) {
        SCOPED_TRACE(transport ? "with a transport" : "without one");
        setup.transport = transport;
        Instance clap(module, host);
        ASSERT_TRUE(clap.start());
        EXPECT_EQ(framesThatDiffer(renderClap(clap, in, setup), renderVst2(in, setup)), 0u);
    }
}

// A host that tells the transport again within blocks, where it stands then, gives the same
// render: the plug-in counts on from where it was told, and splits no block for it.
TEST_F(ProcessTest, ATransportToldWhereThePluginCountsAlreadyChangesNothing) {
    const Stereo in = signal(44100);
    RenderSetup setup;
    setup.program = 0;
    const Stereo expected = renderVst2(in, setup);
    const vsthost::SteadyTransport steady = testing_support::steadyOf(setup);
    const std::vector<uint32_t> cases[] = {{100}, {1, 255, 511}};
    for (const std::vector<uint32_t>& within : cases) {
        SCOPED_TRACE(::testing::PrintToString(within));
        Instance clap(module, host);
        ASSERT_TRUE(clap.start());
        const auto* presets = clap.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
        ASSERT_TRUE(presets->from_location(clap.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                           nullptr, "0"));
        std::srand(1);
        Stereo out = in;
        for (int64_t b = 0; b < 44100; b += 512) {
            const auto frames = static_cast<uint32_t>(std::min<int64_t>(512, 44100 - b));
            InputEvents events;
            for (uint32_t f : within)
                if (f < frames) events.transport(f, transportAt(steady, b + f));
            const clap_event_transport_t start = transportAt(steady, b);
            Instance::Block block = blockOf(in, out, b, frames);
            block.events = &events;
            block.transport = &start;
            ASSERT_EQ(clap.process(block), CLAP_PROCESS_CONTINUE);
        }
        EXPECT_EQ(framesThatDiffer(out, expected), 0u);
    }
}

// Where the host's transport jumps (a loop, a locate), the effect is told the new position from
// that frame on, as a VST 2 host tells it at the next block.
TEST_F(ProcessTest, ATransportThatJumpsIsPlacedWhereItJumps) {
    const Stereo in = signal(44100);
    RenderSetup there;
    there.program = 2;
    const vsthost::SteadyTransport steady = testing_support::steadyOf(there);
    // Two renders of the VST 2 plug-in: from the song's start, and on from bar 3 at block 40.
    Instance clap(module, host);
    ASSERT_TRUE(clap.start());
    const auto* presets = clap.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_TRUE(
        presets->from_location(clap.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "2"));
    auto vst2 = testing_support::loadPlugin(state.path());
    ASSERT_NE(vst2, nullptr);
    vst2->open();
    vst2->setSampleRate(44100.0f);
    vst2->setBlockSize(512);
    vst2->setProgram(2);
    vst2->timeInfoAvailable = true;
    vst2->resume();
    vst2->startProcess();
    const int64_t jump = 40 * 512, bar3 = 2 * 88200;  // bar 3 starts 2 bars of 88200 frames in
    Stereo heard = in, expected = in;
    std::vector<float> copy[2] = {std::vector<float>(512), std::vector<float>(512)};
    std::srand(1);
    for (int64_t b = 0; b < 44100; b += 512) {
        const auto frames = static_cast<uint32_t>(std::min<int64_t>(512, 44100 - b));
        const int64_t at = b < jump ? b : bar3 + (b - jump);
        const clap_event_transport_t t = transportAt(steady, at);
        Instance::Block block = blockOf(in, heard, b, frames);
        block.transport = &t;
        ASSERT_EQ(clap.process(block), CLAP_PROCESS_CONTINUE);
    }
    std::srand(1);
    for (int64_t b = 0; b < 44100; b += 512) {
        const auto frames = static_cast<uint32_t>(std::min<int64_t>(512, 44100 - b));
        const int64_t at = b < jump ? b : bar3 + (b - jump);
        vst2->timeInfo = steady.at(at);
        if (at >= bar3) {  // the position as the fixed point tells it
            vst2->timeInfo.ppqPos =
                static_cast<double>(transportAt(steady, at).song_pos_beats) / CLAP_BEATTIME_FACTOR;
            vst2->timeInfo.barStartPos = 8.0;
        }
        for (int c = 0; c < 2; ++c)
            std::memcpy(copy[c].data(), (c ? in.r : in.l).data() + b, frames * sizeof(float));
        float* inputs[2] = {copy[0].data(), copy[1].data()};
        float* outputs[2] = {&expected.l[b], &expected.r[b]};
        vst2->processReplacing(inputs, outputs, static_cast<int32_t>(frames));
        if (at >= bar3) break;  // the first block after the jump is placed as told; then counted on
    }
    const size_t checked = static_cast<size_t>(jump + 512);
    EXPECT_TRUE(std::equal(heard.l.begin(), heard.l.begin() + checked, expected.l.begin()));
    EXPECT_TRUE(std::equal(heard.r.begin(), heard.r.begin() + checked, expected.r.begin()));
}

// At 30000 Hz a block of 1000 frames has the readouts read once (30 times a second).
TEST_F(ProcessTest, NotesAndMidiNoteOnsRaiseTheMidiActivityThatTheHostReadsAsAValue) {
    ASSERT_TRUE(plugin->start(30000.0, 1000));
    const Stereo in = signal(1000);
    Stereo out = in;
    auto block = [&](const InputEvents* events) {
        OutputEvents sent;
        Instance::Block b = blockOf(in, out, 0, 1000);
        b.events = events;
        b.outEvents = &sent;
        EXPECT_EQ(plugin->process(b), CLAP_PROCESS_CONTINUE);
        std::vector<double> activity;
        for (const OutputEvents::Value& v : sent.of(kMidiActivity)) {
            EXPECT_EQ(v.flags, static_cast<uint32_t>(CLAP_EVENT_DONT_RECORD)) << "a readout";
            EXPECT_EQ(v.time, 999u) << "read as the block ends";
            activity.push_back(v.value);
        }
        return activity;
    };
    using Values = std::vector<double>;
    EXPECT_EQ(block(nullptr), Values{0.0}) << "every readout once after the activation";
    InputEvents quiet;
    quiet.note(10, false, 0, 60, 0.5);
    quiet.note(20, true, 3, 61, 0.0);     // no velocity: no note to the effect's MIDI input
    quiet.note(30, true, 0, 62, 0.9, 1);  // a port the plug-in does not have
    quiet.midi(40, 0x90, 60, 100, 1);
    quiet.midi(50, 0xB0, 1, 127);
    EXPECT_EQ(block(&quiet), Values{}) << "no change, nothing sent";
    InputEvents played;
    played.note(100, true, 5, 72, 0.8);
    EXPECT_EQ(block(&played), Values{1.0});
    EXPECT_EQ(block(nullptr), Values{static_cast<float>(1.0 - 0.1)})
        << "each read lowers it, as a VST 2 host's display does";
    EXPECT_NEAR(plugin->value(kMidiActivity), 0.9, 1e-6) << "the host reads it as last read";
    for (int i = 0; i < 12; ++i) block(nullptr);  // until the activity is 0 again
    InputEvents midi;
    midi.midi(300, 0x9F, 40, 1);
    EXPECT_EQ(block(&midi), Values{1.0}) << "a MIDI note-on, on any channel";
}

TEST_F(ProcessTest, WhatTheEffectSetsOffReachesTheHostAsValuesNotToBeRecorded) {
    ASSERT_TRUE(plugin->start());
    const Stereo in = signal(512);
    Stereo out = in;
    auto block = [&](const InputEvents& events) {
        OutputEvents sent;
        Instance::Block b = blockOf(in, out, 0, 512);
        b.events = &events;
        b.outEvents = &sent;
        EXPECT_EQ(plugin->process(b), CLAP_PROCESS_CONTINUE);
        std::vector<std::vector<double>> settings;
        for (const OutputEvents::Value& v : sent.values()) {
            if (kParameters[v.id].kind == ParameterKind::readout) continue;
            EXPECT_EQ(v.flags, static_cast<uint32_t>(CLAP_EVENT_DONT_RECORD));
            settings.push_back({static_cast<double>(v.time), static_cast<double>(v.id), v.value});
        }
        return settings;
    };
    InputEvents before;
    before.param(0, kLfoRateMultiple, 2.0);
    before.param(0, kLfoRate, 0.8);
    before.param(0, kSens, 0.1);
    using V = std::vector<std::vector<double>>;
    // The host's own values are not sent back; what Sens set is.
    EXPECT_EQ(block(before), (V{{0, kAttack, static_cast<double>(0.1f)},
                                {0, kRelease, static_cast<double>(0.2f)}}));
    EXPECT_EQ(plugin->value(kLfoRateMultiple), 2.0);

    InputEvents sync;
    sync.param(300, kSync, 1.0);
    sync.param(400, kSens, 0.3);
    EXPECT_EQ(block(sync), (V{{300, kLfoRateMultiple, 0.0},
                              {300, kLfoRate, static_cast<double>(0.125f)},
                              {400, kAttack, static_cast<double>(0.3f)},
                              {400, kRelease, static_cast<double>(0.6f)}}));
    EXPECT_EQ(plugin->value(kLfoRate), static_cast<double>(0.125f));
    EXPECT_EQ(plugin->value(kRelease), static_cast<double>(0.6f));

    // The host moves the rate back where it was before Sync: the effect takes it.
    InputEvents back;
    back.param(10, kLfoRate, 0.8);
    EXPECT_TRUE(block(back).empty());
    EXPECT_EQ(plugin->value(kLfoRate), static_cast<double>(0.8f));
}

// A host hands settings over in blocks of no frames and no buffers.
TEST_F(ProcessTest, ABlockOfNoFramesOnlyPassesItsSettingsOn) {
    ASSERT_TRUE(plugin->start());
    const Stereo in = signal(4096);
    RenderSetup setup;
    Stereo heard{std::vector<float>(4096), std::vector<float>(4096)};
    const vsthost::SteadyTransport steady = testing_support::steadyOf(setup);
    for (int64_t b = 0; b < 4096; b += 512) {
        if (b == 0 || b == 2048) {
            InputEvents settings;
            settings.param(0, b == 0 ? kQ : kOutputVolume, b == 0 ? 0.9 : 0.25);
            Instance::Block none;
            none.events = &settings;
            const clap_event_transport_t t = transportAt(steady, b);
            none.transport = &t;
            ASSERT_EQ(plugin->process(none), CLAP_PROCESS_CONTINUE);
        }
        const clap_event_transport_t t = transportAt(steady, b);
        Instance::Block block = blockOf(in, heard, b, 512);
        block.transport = &t;
        ASSERT_EQ(plugin->process(block), CLAP_PROCESS_CONTINUE);
    }
    setup.changes = {{0, kQ, 0.9f}, {2048, kOutputVolume, 0.25f}};
    EXPECT_EQ(framesThatDiffer(heard, renderVst2(in, setup)), 0u);
}

// Events for no setting of the effect's (kFreqAlt, the spare, a readout, no parameter), of a
// kind it does not take (a modulation, another event space) or cut short are nothing; a block
// whose outputs are its inputs sounds as one with buffers of its own.
TEST_F(ProcessTest, EventsOfWhatTheHostCannotSetAreNothingAndBuffersMayBeShared) {
    ASSERT_TRUE(plugin->start());
    Stereo in = signal(2048);
    for (int64_t b = 0; b < 2048; b += 512) {
        InputEvents events;
        for (clap_id id : {clap_id{kFreqAlt}, clap_id{kSpare}, clap_id{kVuLeft},
                           clap_id{kMidiActivity}, clap_id{kNumParams}, clap_id{999}})
            events.param(17, id, 0.77);
        clap_event_param_mod_t mod{};
        mod.header = {sizeof mod, 20, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
        mod.param_id = kFreq;
        mod.amount = 0.5;
        events.add(mod.header);
        clap_event_param_value_t other{};
        other.header = {sizeof other, 30, 7, CLAP_EVENT_PARAM_VALUE, 0};
        other.param_id = kFreq;
        other.value = 0.1;
        events.add(other.header);
        clap_event_param_value_t cut = other;
        cut.header = {sizeof(clap_event_header_t) + 4, 40, CLAP_CORE_EVENT_SPACE_ID,
                      CLAP_EVENT_PARAM_VALUE, 0};
        events.add(cut.header);
        Instance::Block block = blockOf(in, in, b, 512);  // in place
        block.events = &events;
        ASSERT_EQ(plugin->process(block), CLAP_PROCESS_CONTINUE);
    }
    RenderSetup setup;
    setup.transport = false;
    EXPECT_EQ(framesThatDiffer(in, renderVst2(signal(2048), setup)), 0u);
}

TEST_F(ProcessTest, NoProcessingBeforeTheActivation) {
    const Stereo in = signal(512);
    Stereo out = in;
    EXPECT_EQ(plugin->process(blockOf(in, out, 0, 512)), CLAP_PROCESS_ERROR);
    ASSERT_TRUE(plugin->start());
    EXPECT_EQ(plugin->process(blockOf(in, out, 0, 512)), CLAP_PROCESS_CONTINUE);
    plugin->stop();
    EXPECT_EQ(plugin->process(blockOf(in, out, 0, 512)), CLAP_PROCESS_ERROR);
}

}  // namespace
}  // namespace claptest
