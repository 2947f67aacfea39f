// The adapter core in-process around the probe effect, driven as a format's adapter drives it:
// what reaches the effect through the binary interface, in which order, with which frames and
// time information, for the runs, events and buffers a host hands over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Core.h"
#include "ProbeEffect.h"
#include "SteadyTransport.h"

namespace adaptertest {
namespace {

using adapter::Core;
using adapter::PositionUpdate;
using adapter::QuarterPosition;
using Kind = Call::Kind;
constexpr uint32_t kFrames = 8192;  // room in the host's buffers

AEffect* noEffect(audioMasterCallback) { return nullptr; }

class CoreTest : public ::testing::Test {
protected:
    void create(double rate = 48000.0, uint32_t maxBlock = 4096) {
        core = Core::create(&probeEntry, "test host");
        ASSERT_NE(core, nullptr);
        ASSERT_TRUE(core->setup(rate, maxBlock));
        probe = ProbeEffect::last;
        ASSERT_NE(probe, nullptr);
        for (int c = 0; c < 2; ++c) {
            in[c].assign(kFrames, 0.0f);
            out[c].assign(kFrames, 0.0f);
            for (uint32_t i = 0; i < kFrames; ++i) in[c][i] = 0.001f * (i % 500) - 0.25f * c;
        }
        core->activate();
        probe->calls.clear();
    }
    void begin(uint32_t frames) {
        float* const inputs[2] = {in[0].data(), in[1].data()};
        float* const outputs[2] = {out[0].data(), out[1].data()};
        core->beginRun(inputs, outputs, frames);
    }
    void run(uint32_t frames) {
        begin(frames);
        core->endRun();
    }
    std::vector<std::pair<int32_t, float>> sets() const {
        std::vector<std::pair<int32_t, float>> s;
        for (const Call& c : probe->of(Kind::set)) s.emplace_back(c.index, c.value);
        return s;
    }

    std::unique_ptr<Core> core;
    ProbeEffect* probe = nullptr;
    std::vector<float> in[2], out[2];
};

// What the effect was told, call by call, as text: sets, blocks with their position, messages.
std::string told(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& c : calls) {
        if (c.kind == Kind::set) text += "set " + std::to_string(c.index);
        if (c.kind == Kind::program) text += "program " + std::to_string(c.index);
        if (c.kind == Kind::rename) text += "rename " + c.name;
        if (c.kind == Kind::block) {
            text += "block " + std::to_string(c.frames);
            if (c.time)
                text += " at " + std::to_string(c.time->samplePos) + " ppq " +
                        std::to_string(c.time->ppqPos);
        }
        for (const MidiCall& m : c.midi)
            text += "midi " + std::to_string(m.delta) + " " + std::to_string(m.status);
        text += "\n";
    }
    return text;
}

TEST_F(CoreTest, RefusesAnEntryThatGivesNoEffect) {
    EXPECT_EQ(Core::create(&noEffect, "test host"), nullptr);
    EXPECT_EQ(Core::create(nullptr, "test host"), nullptr);
}

TEST_F(CoreTest, SetupTakesPositiveRatesAndBlocksAndTellsTheEffect) {
    core = Core::create(&probeEntry, "test host");
    ASSERT_NE(core, nullptr);
    probe = ProbeEffect::last;
    const double refused[] = {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity(),
                              1.0e39};
    for (double rate : refused) EXPECT_FALSE(core->setup(rate, 512)) << rate;
    EXPECT_FALSE(core->setup(48000.0, 0));
    for (double rate : {8000.0, 44100.0, 384000.0}) {
        ASSERT_TRUE(core->setup(rate, 300)) << rate;
        EXPECT_EQ(probe->announcedRate(), static_cast<float>(rate));
        EXPECT_EQ(probe->announcedBlock(), 300);
    }
    ASSERT_TRUE(core->setup(48000.0, 1u << 20));
    EXPECT_EQ(probe->announcedBlock(), static_cast<int32_t>(Core::kLargestBlock));
    core->activate();
    EXPECT_FALSE(core->setup(96000.0, 512)) << "not while processing";
    EXPECT_EQ(core->sampleRate(), 48000.0);
}

TEST_F(CoreTest, NoTimeInformationUntilTheFirstPositionAndNoneAfterANewActivation) {
    create();
    run(256);
    begin(256);
    core->position(0, {});
    core->endRun();
    run(256);
    core->deactivate();
    core->activate();
    run(256);
    const std::vector<Call> blocks = probe->of(Kind::block);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_FALSE(blocks[0].time);
    EXPECT_TRUE(blocks[1].time);
    EXPECT_TRUE(blocks[2].time);
    EXPECT_FALSE(blocks[3].time);
}

// A host playing 4/4 from the start of a bar tells the position once; every block after it gets
// what the renderer's transport gives, bit for bit.
struct SteadyCase {
    double rate;
    double tempo;
    int64_t startBar;
};

void PrintTo(const SteadyCase& c, std::ostream* os) {
    *os << c.tempo << " BPM from bar " << c.startBar << " at " << c.rate << " Hz";
}

class SteadyTransportTest : public CoreTest, public ::testing::WithParamInterface<SteadyCase> {};

TEST_P(SteadyTransportTest, EveryBlockGetsTheRenderersTimeInformation) {
    const SteadyCase c = GetParam();
    create(c.rate);
    const vsthost::SteadyTransport steady{c.rate, c.tempo, c.startBar, true};
    PositionUpdate start;
    start.bar = static_cast<double>(c.startBar - 1);
    start.barBeat = 0.0;
    start.beatsPerMinute = c.tempo;
    start.frame = steady.at(0).samplePos;
    start.speed = 1.0;
    start.beatUnit = 4.0;
    start.beatsPerBar = 4.0;
    const uint32_t lengths[] = {512, 1, 333, 4096, 64, 2000, 4096, 4096, 4096, 777};
    bool first = true;
    for (int round = 0; round < 40; ++round)
        for (uint32_t n : lengths) {
            begin(n);
            if (first) core->position(0, start);
            first = false;
            core->endRun();
        }
    int64_t frame = 0;
    for (const Call& block : probe->of(Kind::block)) {
        SCOPED_TRACE("block at frame " + std::to_string(frame));
        ASSERT_TRUE(block.time);
        const VstTimeInfo want = steady.at(frame);
        const VstTimeInfo& got = *block.time;
        EXPECT_EQ(got.samplePos, want.samplePos);
        EXPECT_EQ(got.sampleRate, want.sampleRate);
        EXPECT_EQ(got.ppqPos, want.ppqPos);
        EXPECT_EQ(got.tempo, want.tempo);
        EXPECT_EQ(got.barStartPos, want.barStartPos);
        EXPECT_EQ(got.timeSigNumerator, want.timeSigNumerator);
        EXPECT_EQ(got.timeSigDenominator, want.timeSigDenominator);
        EXPECT_EQ(got.flags, want.flags);
        frame += block.frames;
    }
    EXPECT_GT(frame, 3 * 4 * 60.0 * c.rate / c.tempo) << "the runs cross several bar lines";
}

INSTANTIATE_TEST_SUITE_P(Transports, SteadyTransportTest,
                         ::testing::Values(SteadyCase{44100.0, 120.0, 1},
                                           SteadyCase{48000.0, 96.0, 3},
                                           SteadyCase{44100.0, 97.5, 1},
                                           SteadyCase{96000.0, 140.0, 1}));

TEST_F(CoreTest, APositionInsideARunSplitsItThereAndMidiFollowsItsFrames) {
    create();
    PositionUpdate p;
    p.frame = 90000;
    p.bar = 7;
    p.barBeat = 2.0;
    p.beatsPerMinute = 90.0;
    p.speed = 1.0;
    const uint8_t on[] = {0x90, 60, 100}, off[] = {0x80, 60, 0}, controller[] = {0xB0, 1, 64};
    begin(512);
    core->midi(100, on, 3);
    core->midi(200, off, 3);  // at the position's frame
    core->position(200, p);
    core->midi(300, controller, 3);
    core->endRun();
    EXPECT_EQ(told(probe->calls),
              "midi 100 144\nblock 200\nmidi 0 128midi 100 176\n"
              "block 312 at 90000.000000 ppq 30.000000\n");
    const Call& second = probe->calls.back();
    ASSERT_TRUE(second.time);
    EXPECT_EQ(second.time->barStartPos, 28.0);  // 7 bars of 4
    EXPECT_EQ(second.time->tempo, 90.0);
    EXPECT_EQ(second.time->flags & (kVstTransportPlaying | kVstTransportChanged),
              kVstTransportPlaying | kVstTransportChanged);

    // The frames after it carry the position forward.
    run(100);
    const Call& next = probe->calls.back();
    ASSERT_TRUE(next.time);
    EXPECT_EQ(next.time->samplePos, 90312.0);
    EXPECT_EQ(next.time->ppqPos, 30.0 + 312.0 * 90.0 / (60.0 * 48000.0));
    EXPECT_EQ(next.time->flags & kVstTransportChanged, 0);
}

// Changes at frames of a run split it there, those that meet at a frame go in index order, and
// a change to the value the effect was last given (bit for bit) is none.
TEST_F(CoreTest, ParameterChangesReachTheEffectAtTheirFramesInIndexOrder) {
    create();
    begin(400);
    core->parameter(0, kLfoRate, 0.9f);
    core->parameter(0, kSync, 1.0f);
    core->parameter(0, kSens, 0.7f);
    core->parameter(0, kSens, 0.6f);  // the last one at a frame counts
    core->parameter(100, kQ, 0.5f);
    core->parameter(100, kFreq, 0.3f);
    core->parameter(250, kFreq, 0.3f);  // no change
    core->parameter(250, kMix, 0.35f);
    core->endRun();
    EXPECT_EQ(told(probe->calls),
              "set 2\nset 7\nset 17\nblock 100\nset 0\nset 1\nblock 150\nset 25\nblock 150\n");
    EXPECT_EQ(probe->values[kSens], 0.6f);

    probe->calls.clear();
    begin(64);
    core->parameter(0, kQ, std::nanf(""));
    core->endRun();
    begin(64);
    core->parameter(10, kQ, std::nanf(""));  // the same NaN
    core->endRun();
    EXPECT_EQ(told(probe->calls), "set 1\nblock 64\nblock 64\n");
}

TEST_F(CoreTest, ReadoutsAndTheSpareAreNoSettingsAndFramesOutOfOrderStandWhereTheRunIs) {
    create();
    begin(300);
    core->parameter(0, kVuLeft, 0.6f);
    core->parameter(0, kSpare, 0.6f);
    core->parameter(0, kNumParams, 0.6f);
    core->parameter(0, -1, 0.6f);
    core->parameter(200, kQ, 0.9f);
    core->parameter(50, kMix, 0.1f);     // before the frame the run has got to
    core->parameter(5000, kFreq, 0.2f);  // past the run: its last frame
    core->endRun();
    EXPECT_EQ(told(probe->calls), "block 200\nset 1\nset 25\nblock 99\nset 0\nblock 1\n");
    EXPECT_EQ(core->value(kMix), 0.1f);
    EXPECT_EQ(core->value(kFreq), 0.2f);
}

TEST_F(CoreTest, ARunLongerThanTheLargestBlockGoesInBlocksEachWithItsMidi) {
    create(48000.0, 128);
    const uint8_t on[] = {0x90, 60, 100}, off[] = {0x80, 60, 0}, sysex[] = {0xF0, 0x7E, 0xF7},
                  four[] = {0x90, 61, 100, 0x01}, volume[] = {0xB0, 7, 1};
    begin(300);
    core->midi(10, on, 3);
    core->midi(130, off, 3);
    core->midi(131, sysex, 3);  // system exclusive: no VstMidiEvent
    core->midi(140, four, 4);   // four bytes: no channel message
    core->midi(299, volume, 3);
    core->endRun();
    EXPECT_EQ(told(probe->calls),
              "midi 10 144\nblock 128\nmidi 2 128\nblock 128\nmidi 43 176\n"
              "block 44\n");
}

// Note events of the formats that have their own become the MIDI messages a VST 2 host sends.
TEST_F(CoreTest, NoteEventsBecomeMidiMessages) {
    struct Case {
        bool on;
        int channel, key;
        double velocity;
        const char* heard;  // status, key, velocity; empty when nothing reaches the effect
    };
    const Case cases[] = {
        {true, 0, 60, 1.0, "144 60 127"}, {true, 15, 127, 0.5, "159 127 64"},
        {true, 3, 0, 0.001, "147 0 1"},   {true, 0, 60, 0.0, "144 60 0"},
        {false, 2, 61, 0.3, "130 61 38"}, {true, 0, 60, 7.0, "144 60 127"},
        {true, 0, 60, -1.0, "144 60 0"},  {true, 0, 60, std::nan(""), "144 60 0"},
        {true, 16, 60, 1.0, ""},          {true, -1, 60, 1.0, ""},
        {true, 0, 128, 1.0, ""},          {false, 0, -1, 1.0, ""},
    };
    for (const Case& c : cases) {
        create();
        begin(64);
        core->note(10, c.on, c.channel, c.key, c.velocity);
        core->endRun();
        std::string heard;
        for (const Call& call : probe->of(Kind::events))
            for (const MidiCall& m : call.midi) {
                EXPECT_EQ(m.delta, 10);
                heard = std::to_string(m.status) + " " + std::to_string(m.data1) + " " +
                        std::to_string(m.data2);
            }
        EXPECT_EQ(heard, c.heard) << (c.on ? "on " : "off ") << c.channel << " " << c.key << " "
                                  << c.velocity;
    }
}

TEST_F(CoreTest, MoreMessagesThanOneListHoldsAllArriveBeforeTheirBlockAfterTheChanges) {
    create();
    const int count = Core::kEventRoom + 10;
    begin(1024);
    core->parameter(0, kQ, 0.75f);
    for (int i = 0; i < count; ++i) {
        const uint8_t on[] = {0x90, uint8_t(i % 128), 100};
        core->midi(i, on, 3);
    }
    core->endRun();
    ASSERT_FALSE(probe->calls.empty());
    EXPECT_EQ(probe->calls[0].kind, Kind::set);
    size_t messages = 0;
    bool processed = false;
    for (const Call& c : probe->calls) {
        if (c.kind == Kind::block) processed = true;
        if (c.kind == Kind::events) {
            EXPECT_FALSE(processed) << "a message after its block";
            messages += c.midi.size();
        }
    }
    EXPECT_EQ(messages, size_t(count));
}

TEST_F(CoreTest, ARunOfNoFramesPassesItsChangesMessagesAndPositionOn) {
    create();
    const uint8_t on[] = {0x90, 60, 100};
    begin(0);
    core->parameter(0, kQ, 0.8f);
    core->midi(0, on, 3);
    core->position(0, {});
    core->endRun();
    EXPECT_EQ(told(probe->calls), "set 1\nmidi 0 144\n");
    run(32);
    ASSERT_EQ(probe->calls.back().kind, Kind::block);
    EXPECT_TRUE(probe->calls.back().time);
}

// The effect overwrites its inputs; a host may hand one buffer as an input and an output, and
// may reuse its inputs afterwards.
struct Layout {
    const char* name;
    int outLeft, outRight;  // buffers: 0 and 1 the inputs, 2 and 3 buffers of their own
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class BufferLayout : public CoreTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(BufferLayout, TheOutputIsThePlayedInputAndInputsStayTheHosts) {
    const Layout& l = GetParam();
    create(48000.0, 256);
    std::vector<float> buffers[4];
    for (int b = 0; b < 4; ++b) buffers[b].assign(1000, 0.0f);
    for (int i = 0; i < 1000; ++i) {
        buffers[0][i] = 0.001f * i;
        buffers[1][i] = -0.0005f * i;
    }
    const std::vector<float> original[2] = {buffers[0], buffers[1]};
    float* const inputs[2] = {buffers[0].data(), buffers[1].data()};
    float* const outputs[2] = {buffers[l.outLeft].data(), buffers[l.outRight].data()};
    core->beginRun(inputs, outputs, 1000);
    core->endRun();

    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(buffers[l.outLeft][i], 2.0f * original[0][i]) << "left, frame " << i;
        ASSERT_EQ(buffers[l.outRight][i], 2.0f * original[1][i]) << "right, frame " << i;
    }
    for (int c = 0; c < 2; ++c) {
        if (l.outLeft != c && l.outRight != c) {
            EXPECT_EQ(buffers[c], original[c]) << "input " << c;
        }
    }
    for (const Call& block : probe->of(Kind::block))
        for (int c = 0; c < 2; ++c)
            for (const std::vector<float>& b : buffers)
                EXPECT_FALSE(block.inputs[c] >= b.data() && block.inputs[c] < b.data() + b.size());
}

INSTANTIATE_TEST_SUITE_P(Layouts, BufferLayout,
                         ::testing::Values(Layout{"Separate", 2, 3}, Layout{"InPlace", 0, 1},
                                           Layout{"Crossed", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreTest, NoBuffersAreSilenceInAndTheirOutputGoesNowhere) {
    create();
    float* const none[2] = {nullptr, nullptr};
    core->beginRun(none, none, 64);
    core->endRun();
    const std::vector<Call> blocks = probe->of(Kind::block);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].frames, 64);
    EXPECT_EQ(blocks[0].inputPeak, 0.0f);
    EXPECT_NE(blocks[0].outputs[0], nullptr);
    EXPECT_NE(blocks[0].outputs[1], nullptr);
}

// The readouts are read as a screen reads a VST 2 host's display: 30 times a second of audio,
// whatever the length of the runs, and once at the first run after an activation.
class ReadoutRate : public CoreTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ReadoutRate, ThirtyReadsASecondWhateverTheRuns) {
    const uint32_t length = GetParam();
    create(30000.0);  // a read every 1000 frames
    for (uint32_t done = 0; done < 30000; done += length) {
        run(std::min(length, 30000 - done));
        EXPECT_EQ(core->readout(kMidiActivity), static_cast<float>(probe->reads[kMidiActivity]));
        EXPECT_EQ(core->value(kVuLeft), static_cast<float>(probe->reads[kVuLeft]));
    }
    EXPECT_EQ(probe->reads[kMidiActivity], 31) << "one at the start, one every 1000 frames";
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (kParameters[i].kind == ParameterKind::readout) {
            EXPECT_EQ(probe->reads[i], probe->reads[kMidiActivity]) << kParameters[i].id;
        }
    }
    core->deactivate();
    core->activate();
    run(1);
    EXPECT_EQ(probe->reads[kMidiActivity], 32);
}

INSTANTIATE_TEST_SUITE_P(RunLengths, ReadoutRate, ::testing::Values(1u, 64u, 1000u, 4096u));

TEST_F(CoreTest, APositionInBeatsAloneOrAStoppedTransport) {
    create();
    PositionUpdate beats;
    beats.beat = 10.5;  // four beats a bar until told otherwise
    beats.beatsPerMinute = 120.0;
    beats.speed = 1.0;
    begin(480);
    core->position(0, beats);
    core->endRun();
    PositionUpdate stopped;
    stopped.frame = 1000;
    stopped.speed = 0.0;
    stopped.bar = 2;
    stopped.barBeat = 0.0;
    begin(480);
    core->position(0, stopped);
    core->endRun();
    run(480);
    const std::vector<Call> blocks = probe->of(Kind::block);
    ASSERT_EQ(blocks.size(), 3u);
    ASSERT_TRUE(blocks[0].time);
    EXPECT_EQ(blocks[0].time->ppqPos, 10.5);
    EXPECT_EQ(blocks[0].time->barStartPos, 8.0);
    EXPECT_EQ(blocks[0].time->flags & kVstTransportPlaying, kVstTransportPlaying);
    for (int b = 1; b < 3; ++b) {
        ASSERT_TRUE(blocks[b].time);
        EXPECT_EQ(blocks[b].time->samplePos, 1000.0) << "a stopped transport stands";
        EXPECT_EQ(blocks[b].time->ppqPos, 8.0);
        EXPECT_EQ(blocks[b].time->flags & kVstTransportPlaying, 0);
    }
    EXPECT_EQ(blocks[1].time->flags & kVstTransportChanged, kVstTransportChanged);
    EXPECT_EQ(blocks[2].time->flags & kVstTransportChanged, 0);
}

// A program change splits the run at its frame like a change, after the changes waiting there;
// then the core knows what the program set, so that the host's value for it is no change.
TEST_F(CoreTest, AProgramChangeTakesEffectAtItsFrameAndTheCoreReadsTheValuesAfresh) {
    create();
    const float five = ProbeEffect::programValue(5);
    begin(300);
    core->parameter(0, kQ, 0.9f);
    core->parameter(100, kMix, 0.1f);
    core->program(100, 5);
    core->program(120, 16);  // no program
    core->program(120, -1);
    core->parameter(200, kMix, five);    // what the program set: no change
    core->parameter(200, kFreq, 0.25f);  // what the effect held before the program: a change
    core->endRun();
    EXPECT_EQ(told(probe->calls),
              "set 1\nblock 100\nset 25\nprogram 5\nblock 100\nset 0\nblock 100\n");
    EXPECT_EQ(core->value(kMix), five);
    EXPECT_EQ(core->value(kFreq), 0.25f);
    EXPECT_EQ(core->program(), 5);
}

state_record::State stateWith(int32_t program, const char* name, float base) {
    state_record::State s;
    s.program = program;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::keepsValue(i)) s.values[i] = base + 0.01f * static_cast<float>(i);
    return s;
}

// A restore selects the program, names it and then sets every setting in index order, changed
// or not, once each (kFreqAlt is kFreq's); the core then knows the values the effect holds.
TEST_F(CoreTest, ARestoreSetsTheProgramItsNameAndEverySettingInIndexOrderAtItsFrame) {
    create();
    const state_record::State s = stateWith(7, "Restored", 0.3f);
    begin(200);
    core->parameter(50, kMix, 0.8f);
    core->restore(50, s);
    core->parameter(150, kQ, s.values[kQ]);  // as restored: no change
    core->endRun();
    std::string expected = "block 50\nset 25\nprogram 7\nrename Restored\n";
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::restoresValue(i)) expected += "set " + std::to_string(i) + "\n";
    expected += "block 150\n";
    EXPECT_EQ(told(probe->calls), expected);
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (state_record::restoresValue(i)) {
            EXPECT_EQ(probe->values[i], s.values[i]) << kParameters[i].id;
            EXPECT_EQ(core->value(i), s.values[i]) << kParameters[i].id;
        }
    }
    EXPECT_FALSE(state_record::restoresValue(kFreqAlt));
    EXPECT_FALSE(state_record::restoresValue(kVuLeft));
    EXPECT_FALSE(state_record::restoresValue(kSpare));
    EXPECT_STREQ(probe->names[7], "Restored");

    // Between runs, as a host restores a state while processing is off.
    core->deactivate();
    probe->calls.clear();
    core->restore(0, stateWith(2, "Off", 0.5f));
    EXPECT_EQ(probe->of(Kind::block).size(), 0u);
    EXPECT_EQ(probe->values[kOutputVolume], 0.5f + 0.01f * kOutputVolume);
    EXPECT_EQ(core->program(), 2);
}

// The capture holds the program, its name as stored (not as effGetProgramName numbers it) and the
// settings; it reads no readout, since reading the MIDI activity lowers it.
TEST_F(CoreTest, ACaptureHoldsTheProgramItsStoredNameAndTheSettingsAndReadsNoReadout) {
    create();
    core->restore(0, stateWith(11, "Captured", 0.2f));
    run(64);
    const int activityReads = probe->reads[kMidiActivity];
    const state_record::State s = core->capture();
    EXPECT_EQ(probe->reads[kMidiActivity], activityReads);
    EXPECT_EQ(s.program, 11);
    EXPECT_STREQ(s.name, "Captured");
    for (int32_t i = 0; i < kNumParams; ++i) {
        const float expected = state_record::keepsValue(i) ? probe->values[i] : 0.0f;
        EXPECT_EQ(s.values[i], expected) << kParameters[i].id;
    }
    EXPECT_EQ(s.values[kFreqAlt], probe->values[kFreqAlt]);
}

// A host that counts in quarter notes has its fields handed to the effect exactly at the block
// that starts where it told them, and carried forward within a run it splits.
TEST_F(CoreTest, AQuarterPositionReachesTheEffectAsToldAndIsCarriedForward) {
    create(48000.0);
    QuarterPosition p;
    p.frame = 123456.0;
    p.playing = true;
    p.quarters = 37.3;
    p.barStart = 33.9;  // whatever the host says, even a bar start off the signature's grid
    p.tempo = 133.7;
    p.numerator = 6.0;
    p.denominator = 8.0;
    begin(256);
    core->place(0, p);
    core->parameter(100, kQ, 0.9f);
    core->endRun();
    const std::vector<Call> blocks = probe->of(Kind::block);
    ASSERT_EQ(blocks.size(), 2u);
    ASSERT_TRUE(blocks[0].time && blocks[1].time);
    const VstTimeInfo& t = *blocks[0].time;
    EXPECT_EQ(t.samplePos, 123456.0);
    EXPECT_EQ(t.sampleRate, 48000.0);
    EXPECT_EQ(t.ppqPos, 37.3);
    EXPECT_EQ(t.barStartPos, 33.9);
    EXPECT_EQ(t.tempo, 133.7);
    EXPECT_EQ(t.timeSigNumerator, 6);
    EXPECT_EQ(t.timeSigDenominator, 8);
    EXPECT_EQ(t.flags, kVstTransportPlaying | kVstTransportChanged | kVstPpqPosValid |
                           kVstBarsValid | kVstTempoValid | kVstTimeSigValid);
    const VstTimeInfo& later = *blocks[1].time;
    EXPECT_EQ(later.samplePos, 123556.0);
    EXPECT_EQ(later.ppqPos, 37.3 + 100.0 * 133.7 / (60.0 * 48000.0));
    // Bars of three quarter notes from the one told: 37.3 and on lie in the one from 36.9.
    EXPECT_EQ(later.barStartPos, 33.9 + 3.0);
    EXPECT_EQ(later.flags & kVstTransportChanged, 0);
}

TEST_F(CoreTest, WhatAQuarterPositionLeavesOutIsZeroWithItsFlagClearAndNoneIsNoTimeInformation) {
    create(48000.0);
    QuarterPosition p;
    p.frame = 500.0;
    p.tempo = 90.0;
    p.numerator = 0.0;  // no signature that counts: as none
    p.denominator = 4.0;
    begin(256);
    core->place(0, p);
    core->endRun();
    begin(256);
    core->place(0, p);
    core->forgetPosition(128);
    core->endRun();
    run(64);
    const std::vector<Call> blocks = probe->of(Kind::block);
    ASSERT_EQ(blocks.size(), 4u);
    ASSERT_TRUE(blocks[0].time);
    const VstTimeInfo& t = *blocks[0].time;
    EXPECT_EQ(t.ppqPos, 0.0);
    EXPECT_EQ(t.barStartPos, 0.0);
    EXPECT_EQ(t.tempo, 90.0);
    EXPECT_EQ(t.timeSigNumerator, 4);
    EXPECT_EQ(t.timeSigDenominator, 4);
    EXPECT_EQ(t.flags, kVstTransportChanged | kVstTempoValid);
    ASSERT_TRUE(blocks[1].time);
    EXPECT_EQ(blocks[1].time->samplePos, 500.0) << "a stopped transport stands";
    EXPECT_FALSE(blocks[2].time) << "from the frame where the host told none";
    EXPECT_FALSE(blocks[3].time);
}

}  // namespace
}  // namespace adaptertest
