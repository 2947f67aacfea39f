// The adapter in-process around the probe effect, driven as an LV2 host drives an instance: what
// reaches the effect through the binary interface, in which order, with which frames and time
// information, for the host's ports, events and buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Adapter.h"
#include "Lv2Host.h"
#include "ProbeEffect.h"
#include "SteadyTransport.h"

namespace lv2test {
namespace {

using lv2adapter::Adapter;
using Kind = Call::Kind;
// run() does not check its length against this, so a test that uses the fixture's buffers must
// stay within it.
constexpr uint32_t kFrames = 8192;  // room in the host's buffers

// Has the signature of a plug-in's entry but yields null, as a plug-in does that cannot be set up.
AEffect* noEffect(audioMasterCallback) { return nullptr; }

// Plays the host: it owns the ports' memory and the URID map, while the probe records what the
// adapter passes on. A test calls create(), then connectAll(), writes events, and calls run(). The
// map and both event buffers are declared before the adapter, so they are destroyed after it.
class AdapterTest : public ::testing::Test {
   protected:
    // May be called again within a test: the new adapter replaces the old one, and probe moves to
    // the new effect with an empty record. A failed ASSERT in here leaves this function, not the
    // test that called it.
    void create(double rate = 48000.0, bool withMap = true, int32_t maxBlock = 0) {
        lv2host::Features features(map, withMap, maxBlock);
        adapter = Adapter::create(&probeEntry, rate, features.list());
        ASSERT_NE(adapter, nullptr);
        probe = ProbeEffect::last;
        ASSERT_NE(probe, nullptr);
        // The control ports start at the effect's own values, so that a first run finds no control
        // changed. ChangedControlsReachTheEffectOnceInIndexOrderBeforeTheFrames counts on this.
        for (uint32_t p = lv2ports::kFirstControl; p < lv2ports::kEndOfControls; ++p)
            controls[p] = probe->values[lv2ports::kPortParameter.of[p]];
        for (int c = 0; c < 2; ++c) {
            in[c].assign(kFrames, 0.0f);
            out[c].assign(kFrames, 0.0f);
            // A ramp that repeats after 500 frames: the left channel goes from 0 to 0.499, the
            // right from -0.25 to 0.249, so the two differ at every frame.
            for (uint32_t i = 0; i < kFrames; ++i) in[c][i] = 0.001f * (i % 500) - 0.25f * c;
        }
    }
    // Every port to the fixture's buffers, then activated.
    void connectAll() {
        // create() must have run before this, since it gives the vectors the storage whose
        // addresses are handed over here.
        adapter->connect(lv2ports::kInLeft, in[0].data());
        adapter->connect(lv2ports::kInRight, in[1].data());
        adapter->connect(lv2ports::kOutLeft, out[0].data());
        adapter->connect(lv2ports::kOutRight, out[1].data());
        adapter->connect(lv2ports::kEvents, events.sequence());
        adapter->connect(lv2ports::kTransport, transport.sequence());
        for (uint32_t p = lv2ports::kFirstControl; p < lv2ports::kEndOfControls; ++p)
            adapter->connect(p, &controls[p]);
        adapter->activate();
    }
    // The sequences are emptied after the run, so what a test writes counts for one run. Whatever
    // the effect hears of it later, the adapter has remembered.
    void run(uint32_t frames) {
        adapter->run(frames);
        events.clear();
        transport.clear();
    }
    // Goes from a parameter's index to the float its port is connected to, to set an input or to
    // read an output.
    float& control(int32_t parameter) { return controls[lv2ports::portOf(parameter)]; }
    // A note on at frame 100, at 200 a position (bar 2, beat 1.5: ppq 9.5) and at 300 the off.
    void writeNoteAroundAPosition() {
        // Tempo and meter stay at Position's defaults, which show as 120 BPM and four beats a bar
        // in the results: 2 * 4 + 1.5 = 9.5.
        lv2host::Position p;
        p.frame = 4800;
        p.bar = 2;
        p.barBeat = 1.5f;
        events.midi(100, {0x90, 60, 100});
        transport.position(200, p);
        events.midi(300, {0x80, 60, 0});
    }

    // One map serves the adapter's features and both event buffers, so that a type written into a
    // sequence has the number the adapter knows it by. It comes first because the buffers'
    // initializers take it.
    lv2host::UridMap map;
    lv2host::EventBuffer events{map};     // the MIDI input's
    lv2host::EventBuffer transport{map};  // the transport's input
    std::unique_ptr<Adapter> adapter;
    // Not owned here, and good until the next create().
    ProbeEffect* probe = nullptr;
    std::vector<float> in[2], out[2];
    // Indexed by port number, so the places of the audio and event ports stay unused.
    float controls[lv2ports::kNumPorts] = {};
};

TEST_F(AdapterTest, RefusesRatesThatAreNoPositiveNumberAndTakesAnyOther) {
    lv2host::Features features(map, true);
    // The last one is finite and positive as a double but beyond the largest float, about 3.4e38,
    // and the effect takes its rate as a float.
    const double refused[] = {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity(),
                              1.0e39};
    for (double rate : refused)
        EXPECT_EQ(Adapter::create(&probeEntry, rate, features.list()), nullptr) << rate;
    for (double rate : {8000.0, 44100.0, 384000.0}) {
        auto a = Adapter::create(&probeEntry, rate, features.list());
        ASSERT_NE(a, nullptr) << rate;
        EXPECT_EQ(ProbeEffect::last->announcedRate(), static_cast<float>(rate));
    }
}

TEST_F(AdapterTest, RefusesAnEntryThatGivesNoEffect) {
    lv2host::Features features(map, true);
    EXPECT_EQ(Adapter::create(&noEffect, 48000.0, features.list()), nullptr);
}

TEST_F(AdapterTest, TellsTheEffectTheHostsLargestBlockOrItsOwn) {
    create(48000.0, true, 300);
    EXPECT_EQ(probe->announcedBlock(), 300);
    create(48000.0, true, 0);
    EXPECT_EQ(probe->announcedBlock(), static_cast<int32_t>(Adapter::kDefaultBlock));
    create(48000.0, false, 300);  // options need mapped URIDs to be read
    EXPECT_EQ(probe->announcedBlock(), static_cast<int32_t>(Adapter::kDefaultBlock));
}

// Debian's lv2apply offers no features and connects every port, the event input too, to a float.
TEST_F(AdapterTest, WithoutUridMapTheEventInputIsNeverRead) {
    create(48000.0, false);
    connectAll();
    // Read as an atom, the first float's bits would be a size of over a billion bytes in an array
    // of 16, so a look at the header alone would lead far outside it.
    float notASequence[4] = {0.4f, 1.0f, 0.0f, 0.5f};
    adapter->connect(lv2ports::kEvents, notASequence);
    run(64);
    const std::vector<Call> blocks = probe->of(Kind::block);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].frames, 64);
    EXPECT_FALSE(blocks[0].time);
    EXPECT_TRUE(probe->of(Kind::events).empty());
}

TEST_F(AdapterTest, NoTimeInformationUntilTheFirstPosition) {
    create();
    connectAll();
    run(256);
    // A message without a position must not bring time information about.
    events.midi(0, {0x90, 60, 100});
    run(256);
    // A position at frame 0 already holds for the block that starts there, not just for the one
    // after.
    transport.position(0, {});
    run(256);
    const std::vector<Call> blocks = probe->of(Kind::block);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_FALSE(blocks[0].time);
    EXPECT_FALSE(blocks[1].time);
    EXPECT_TRUE(blocks[2].time);
}

// A host playing 4/4 from the start of a bar tells the position once; every block after it gets
// what the renderer's transport gives, bit for bit.
struct SteadyCase {
    double rate;
    float tempo;
    // Counted from 1, while an LV2 position counts bars from 0; hence the startBar - 1 below.
    int64_t startBar;
};

void PrintTo(const SteadyCase& c, std::ostream* os) {
    *os << c.tempo << " BPM from bar " << c.startBar << " at " << c.rate << " Hz";
}

// WithParamInterface adds the parameter alone. TestWithParam would bring a second ::testing::Test
// base beside the one AdapterTest has.
class SteadyTransportTest : public AdapterTest, public ::testing::WithParamInterface<SteadyCase> {};

TEST_P(SteadyTransportTest, EveryBlockGetsTheRenderersTimeInformation) {
    const SteadyCase c = GetParam();
    create(c.rate);
    connectAll();
    const vsthost::SteadyTransport steady{c.rate, c.tempo, c.startBar, true};
    lv2host::Position start;
    start.bar = c.startBar - 1;
    start.beatsPerMinute = c.tempo;
    // LV2 gives the frame as an integer, so a case must start on a whole one. Two bars before bar
    // 3 at 96 BPM and 48 kHz are 8 beats of 30000 frames, 240000 in all.
    start.frame = static_cast<int64_t>(steady.at(0).samplePos);
    ASSERT_EQ(static_cast<double>(start.frame), steady.at(0).samplePos) << "a whole first frame";
    transport.position(0, start);
    // Uneven lengths put the block starts at odd places in the beat. They add up to 20071 frames,
    // so the 40 rounds make 802840.
    const uint32_t lengths[] = {512, 1, 333, 4096, 64, 2000, 4096, 4096, 4096, 777};
    int64_t frame = 0;
    for (int round = 0; round < 40; ++round)
        for (uint32_t n : lengths) {
            run(n);
            frame += n;
        }
    frame = 0;
    // Goes by the blocks the effect received rather than by the runs, because the adapter may cut
    // a run into several blocks.
    for (const Call& block : probe->of(Kind::block)) {
        SCOPED_TRACE("block at frame " + std::to_string(frame));
        ASSERT_TRUE(block.time);
        const VstTimeInfo want = steady.at(frame);
        const VstTimeInfo& got = *block.time;
        EXPECT_EQ(got.samplePos, want.samplePos);
        EXPECT_EQ(got.sampleRate, want.sampleRate);
        // Compared exactly, not nearly: a position summed up block by block would soon differ in
        // its last bits from one worked out from the frame count.
        EXPECT_EQ(got.ppqPos, want.ppqPos);
        EXPECT_EQ(got.tempo, want.tempo);
        EXPECT_EQ(got.barStartPos, want.barStartPos);
        EXPECT_EQ(got.timeSigNumerator, want.timeSigNumerator);
        EXPECT_EQ(got.timeSigDenominator, want.timeSigDenominator);
        EXPECT_EQ(got.flags, want.flags);
        frame += block.frames;
    }
    // Also fails if no block was recorded, in which case the loop above would have checked
    // nothing.
    EXPECT_GT(frame, 3 * 4 * 60.0 * c.rate / c.tempo) << "the runs cross several bar lines";
}

// At 97.5 BPM and 44.1 kHz a beat is 27138.46 frames, and at 140 BPM and 96 kHz 41142.86, so beats
// and bars fall between frames there; the other two cases have whole beats.
INSTANTIATE_TEST_SUITE_P(Transports, SteadyTransportTest,
                         ::testing::Values(SteadyCase{44100.0, 120.0f, 1},
                                           SteadyCase{48000.0, 96.0f, 3},
                                           SteadyCase{44100.0, 97.5f, 1},
                                           SteadyCase{96000.0, 140.0f, 1}));

TEST_F(AdapterTest, APositionInsideARunSplitsItThereAndMidiFollowsItsFrames) {
    create();
    connectAll();
    lv2host::Position p;
    // Deliberately at odds with the bar and beat: 30 beats at 90 BPM would be frame 960000. The
    // sample position and the musical one must therefore each come from their own field.
    p.frame = 90000;
    p.bar = 7;
    p.barBeat = 2.0f;
    p.beatsPerMinute = 90.0f;
    events.midi(100, {0x90, 60, 100});
    events.midi(200, {0x80, 60, 0});  // at the position's frame
    transport.position(200, p);
    events.midi(300, {0xB0, 1, 64});
    run(512);

    // The position cuts the 512 frames into 200 and 312, and each part's messages come ahead of
    // its block.
    ASSERT_EQ(probe->calls.size(), 4u);
    const Call& firstEvents = probe->calls[0];
    const Call& first = probe->calls[1];
    const Call& secondEvents = probe->calls[2];
    const Call& second = probe->calls[3];
    ASSERT_EQ(firstEvents.kind, Kind::events);
    ASSERT_EQ(firstEvents.midi.size(), 1u);
    EXPECT_EQ(firstEvents.midi[0].delta, 100);
    EXPECT_EQ(firstEvents.midi[0].status, 0x90);
    ASSERT_EQ(first.kind, Kind::block);
    EXPECT_EQ(first.frames, 200);
    EXPECT_FALSE(first.time);
    ASSERT_EQ(secondEvents.kind, Kind::events);
    // Deltas count from the start of the part: the message at 200 falls to the second part with
    // delta 0, and the one at 300 gets 300 - 200 = 100.
    ASSERT_EQ(secondEvents.midi.size(), 2u);
    EXPECT_EQ(secondEvents.midi[0].delta, 0);
    EXPECT_EQ(secondEvents.midi[0].status, 0x80);
    EXPECT_EQ(secondEvents.midi[1].delta, 100);
    EXPECT_EQ(secondEvents.midi[1].status, 0xB0);
    ASSERT_EQ(second.kind, Kind::block);
    EXPECT_EQ(second.frames, 312);
    ASSERT_TRUE(second.time);
    EXPECT_EQ(second.time->samplePos, 90000.0);
    EXPECT_EQ(second.time->ppqPos, 30.0);  // 7 bars of 4 and 2 beats
    EXPECT_EQ(second.time->barStartPos, 28.0);
    EXPECT_EQ(second.time->tempo, 90.0);
    EXPECT_EQ(second.time->flags & (kVstTransportPlaying | kVstTransportChanged),
              kVstTransportPlaying | kVstTransportChanged);

    // The frames after it carry the position forward.
    run(100);
    const Call& next = probe->calls.back();
    ASSERT_TRUE(next.time);
    EXPECT_EQ(next.time->samplePos, 90312.0);
    // A beat at 90 BPM and 48 kHz has 32000 frames, so the 312 frames played since the position
    // add 0.00975 beats.
    EXPECT_EQ(next.time->ppqPos, 30.0 + 312.0 * 90.0 / (60.0 * 48000.0));
    // The flag marks the block at which a new position took hold, so mere playing on must not set
    // it.
    EXPECT_EQ(next.time->flags & kVstTransportChanged, 0);
}

// What the effect was told, call by call, as text: kind, frames or deltas, position and tempo.
std::string told(const std::vector<Call>& calls) {
    // Status bytes come out in decimal, 0x90 as 144 and 0x80 as 128. A call of another kind adds
    // an empty line, so an extra one still makes two texts differ.
    std::string text;
    for (const Call& c : calls) {
        if (c.kind == Kind::block) {
            text += "block " + std::to_string(c.frames);
            if (c.time)
                text += " at " + std::to_string(c.time->samplePos) + " ppq " +
                        std::to_string(c.time->ppqPos) + " tempo " + std::to_string(c.time->tempo);
        }
        for (const MidiCall& m : c.midi)
            text += "midi " + std::to_string(m.delta) + " " + std::to_string(m.status);
        text += "\n";
    }
    return text;
}

// Hosts that hand over their sequences off the 8-byte alignment LV2 asks for (jalv 1.6.6: 4
// bytes off) are read as if they kept it: under UndefinedBehaviorSanitizer a misaligned read of
// an event's time stops the test.
TEST_F(AdapterTest, ASequenceOffItsAlignmentIsReadAsAnAlignedOne) {
    create();
    connectAll();
    writeNoteAroundAPosition();
    run(512);
    const std::string aligned = told(probe->calls);
    // Makes sure that the reference itself contains the position; otherwise two runs that both
    // missed it would compare equal.
    ASSERT_NE(aligned.find("ppq 9.5"), std::string::npos) << aligned;
    // An offset of 4 keeps the 32-bit header fields aligned and upsets just the 64-bit time
    // stamps, while 1 upsets both.
    for (size_t offset : {1, 2, 4, 6}) {
        create();
        connectAll();
        writeNoteAroundAPosition();
        // Replaces the aligned connection that connectAll() made. The cast is there because
        // connect() takes a plain void pointer for inputs too.
        adapter->connect(lv2ports::kEvents, const_cast<void*>(events.misaligned(offset)));
        adapter->connect(lv2ports::kTransport, const_cast<void*>(transport.misaligned(offset)));
        run(512);
        EXPECT_EQ(told(probe->calls), aligned) << offset << " bytes off";
    }
}

// The sequence body's unit field is not read: Ardour 7.3 never writes it, so it holds whatever
// the host's heap held, and the events must stand at their frames whatever it says.
TEST_F(AdapterTest, TheSequencesUnitFieldLeavesTheEventsAtTheirFrames) {
    create();
    connectAll();
    writeNoteAroundAPosition();
    run(512);
    const std::string atFrames = told(probe->calls);
    // The position at 200 ends the first block, so the note off at 300 has delta 100 in the
    // second, whose 312 frames are the rest of the 512.
    ASSERT_EQ(atFrames,
              "midi 100 144\nblock 200\nmidi 100 128\nblock 312 at 4800.000000 ppq 9.500000 "
              "tempo 120.000000\n");
    // With beatTime obeyed, a stamp of 100 frames would be read as a double, where the same bits
    // are a number next to zero, and the event would slip to the start.
    for (uint32_t unit : {map.map(LV2_ATOM__frameTime), map.map(LV2_ATOM__beatTime),
                          0xBEBEBEBEu, 0xFFFFFFFFu}) {
        create();
        connectAll();
        writeNoteAroundAPosition();
        events.sequence()->body.unit = unit;
        transport.sequence()->body.unit = unit;
        run(512);
        EXPECT_EQ(told(probe->calls), atFrames) << "unit " << unit;
    }
}

// Each input declares one kind, but a host may send either kind to either: the effect hears the
// same.
TEST_F(AdapterTest, EitherInputTakesEitherKindInTheOrderOfTheirFrames) {
    // Messages and positions alternate in time, so with two inputs the adapter has to merge them
    // by frame; reading one input to its end first would give another order.
    auto write = [](lv2host::EventBuffer& midi, lv2host::EventBuffer& positions) {
        lv2host::Position p;
        p.frame = 1000;
        p.beatsPerMinute = 100.0f;
        midi.midi(50, {0x90, 60, 100});
        positions.position(100, p);
        midi.midi(150, {0x80, 60, 0});
        p.frame = 5000;
        p.barBeat = 1.0f;
        positions.position(300, p);
        midi.midi(301, {0x90, 62, 100});
    };
    std::string heard[3];
    for (int way = 0; way < 3; ++way) {
        create();
        connectAll();
        if (way == 0) write(events, transport);
        if (way == 1) write(transport, events);
        if (way == 2) write(events, events);  // one input with both, as before there were two
        run(400);
        heard[way] = told(probe->calls);
    }
    // The positions at 100 and 300 cut the 400 frames into 100, 200 and 100. The message at 150
    // becomes delta 50 in the second part, the one at 301 delta 1 in the third.
    EXPECT_EQ(heard[0],
              "midi 50 144\nblock 100\nmidi 50 128\nblock 200 at 1000.000000 ppq 0.000000 tempo "
              "100.000000\nmidi 1 144\nblock 100 at 5000.000000 ppq 1.000000 tempo 100.000000\n");
    EXPECT_EQ(heard[1], heard[0]);
    EXPECT_EQ(heard[2], heard[0]);
}

TEST_F(AdapterTest, ARunLongerThanTheLargestBlockGoesInBlocksEachWithItsMidi) {
    create(48000.0, true, 128);
    connectAll();
    events.midi(10, {0x90, 60, 100});
    events.midi(130, {0x80, 60, 0});
    events.midi(131, {0xF0, 0x7E, 0xF7});     // system exclusive: no VstMidiEvent
    events.midi(140, {0x90, 61, 100, 0x01});  // four bytes: no channel message
    events.midi(299, {0xB0, 7, 1});
    run(300);

    std::vector<std::pair<Kind, int32_t>> seen;  // blocks by frames, messages by delta
    // Flattened into single messages, so that it does not matter whether the adapter sends them in
    // one list or in several.
    for (const Call& c : probe->calls) {
        if (c.kind == Kind::block) seen.emplace_back(Kind::block, c.frames);
        for (const MidiCall& m : c.midi) seen.emplace_back(Kind::events, m.delta);
    }
    // Blocks start at 0, 128 and 256: the message at 130 gets delta 2, the one at 299 gets 43, and
    // 44 frames remain for the last block. Those at 131 and 140 do not appear.
    const std::vector<std::pair<Kind, int32_t>> expected = {{Kind::events, 10}, {Kind::block, 128},
                                                            {Kind::events, 2},  {Kind::block, 128},
                                                            {Kind::events, 43}, {Kind::block, 44}};
    EXPECT_EQ(seen, expected);
}

TEST_F(AdapterTest, MoreMessagesThanOneListHoldsAllArriveBeforeTheirBlock) {
    create();
    connectAll();
    const int count = Adapter::kEventRoom + 10;
    // One message a frame. The note number wraps at 128 because a MIDI data byte has seven bits.
    for (int i = 0; i < count; ++i) events.midi(i, {0x90, uint8_t(i % 128), 100});
    run(1024);
    size_t messages = 0;
    // Holds as long as the 1024 frames go as one block. With a smaller kDefaultBlock, later
    // messages would rightly follow the first block.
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

TEST_F(AdapterTest, ARunOfNoFramesPassesItsMessagesAndPositionOn) {
    create();
    connectAll();
    events.midi(0, {0x90, 60, 100});
    transport.position(0, {});
    run(0);
    ASSERT_EQ(probe->calls.size(), 1u);
    EXPECT_EQ(probe->calls[0].kind, Kind::events);
    // run() has emptied the transport sequence by now, so the time can come only from the position
    // the adapter kept from the run of no frames.
    run(32);
    ASSERT_EQ(probe->calls.back().kind, Kind::block);
    EXPECT_TRUE(probe->calls.back().time);
}

TEST_F(AdapterTest, ChangedControlsReachTheEffectOnceInIndexOrderBeforeTheFrames) {
    create();
    connectAll();
    run(64);
    EXPECT_TRUE(probe->of(Kind::set).empty()) << "ports that hold the effect's values";

    probe->calls.clear();
    // Set in another order than the expected list, which shows that the adapter goes by index and
    // not by the order of the changes.
    control(kLfoRate) = 0.9f;
    control(kSync) = 1.0f;
    control(kRelease) = 0.3f;
    control(kSens) = 0.7f;
    control(kVuLeft) = 0.6f;  // an output: the host's value is no setting
    run(64);
    std::vector<std::pair<int32_t, float>> sets;
    // Stops at the first block, so a setting sent after the frames is missing from the list; the
    // count below then catches one sent twice or late.
    for (const Call& c : probe->calls) {
        if (c.kind == Kind::block) break;
        if (c.kind == Kind::set) sets.emplace_back(c.index, c.value);
    }
    const std::vector<std::pair<int32_t, float>> expected = {
        {kSens, 0.7f}, {kSync, 1.0f}, {kRelease, 0.3f}, {kLfoRate, 0.9f}};
    EXPECT_EQ(sets, expected);
    EXPECT_EQ(probe->of(Kind::set).size(), expected.size());

    probe->calls.clear();
    // NaN is unequal to itself, so a plain comparison with the last value would send it again at
    // each run. For the same reason the check below is on the index, not the value.
    control(kQ) = std::nanf("");
    run(64);
    run(64);  // the same NaN is no change
    ASSERT_EQ(probe->of(Kind::set).size(), 1u);
    EXPECT_EQ(probe->of(Kind::set)[0].index, kQ);
}

// The effect overwrites its inputs; a host may hand one buffer as an input and an output, and
// may reuse its inputs afterwards.
struct Layout {
    const char* name;
    int outLeft, outRight;  // buffers: 0 and 1 the inputs, 2 and 3 buffers of their own
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class BufferLayout : public AdapterTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(BufferLayout, TheOutputIsThePlayedInputAndInputsStayTheHosts) {
    const Layout& l = GetParam();
    create();
    std::vector<float> buffers[4];
    for (int b = 0; b < 4; ++b) buffers[b].assign(1000, 0.0f);
    // The probe doubles what it is given. At frame 100 the inputs are 0.1 and -0.05, so the
    // outputs must be 0.2 and -0.1.
    for (int i = 0; i < 1000; ++i) {
        buffers[0][i] = 0.001f * i;
        buffers[1][i] = -0.0005f * i;
    }
    const std::vector<float> original[2] = {buffers[0], buffers[1]};
    adapter->connect(lv2ports::kInLeft, buffers[0].data());
    adapter->connect(lv2ports::kInRight, buffers[1].data());
    adapter->connect(lv2ports::kOutLeft, buffers[l.outLeft].data());
    adapter->connect(lv2ports::kOutRight, buffers[l.outRight].data());
    adapter->activate();
    adapter->run(1000);

    for (int i = 0; i < 1000; ++i) {
        // Exact equality is fair, since doubling a float of this size loses nothing. In the
        // crossed layout, writing the left output before the right input was taken would give four
        // times the left input on the right.
        ASSERT_EQ(buffers[l.outLeft][i], 2.0f * original[0][i]) << "left, frame " << i;
        ASSERT_EQ(buffers[l.outRight][i], 2.0f * original[1][i]) << "right, frame " << i;
    }
    for (int c = 0; c < 2; ++c) {
        // A buffer that is also an output has rightly changed, so this checks the separate layout
        // alone.
        if (l.outLeft != c && l.outRight != c) {
            EXPECT_EQ(buffers[c], original[c]) << "input " << c;
        }
    }
    const Call block = probe->of(Kind::block).at(0);
    // The effect writes into its inputs, so the pointers it gets must not be any buffer of the
    // host's.
    for (int c = 0; c < 2; ++c)
        for (const std::vector<float>& b : buffers) EXPECT_NE(block.inputs[c], b.data());
}

INSTANTIATE_TEST_SUITE_P(Layouts, BufferLayout,
                         ::testing::Values(Layout{"Separate", 2, 3}, Layout{"InPlace", 0, 1},
                                           Layout{"Crossed", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdapterTest, UnconnectedPortsAreSilenceAndTheirOutputGoesNowhere) {
    create();
    // No port is connected, not even the controls, which must then leave the effect's settings as
    // they are.
    adapter->activate();
    adapter->run(64);
    const std::vector<Call> blocks = probe->of(Kind::block);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].frames, 64);
    EXPECT_EQ(blocks[0].inputPeak, 0.0f);
    // The effect writes its outputs without asking, so it still needs somewhere to write.
    EXPECT_NE(blocks[0].outputs[0], nullptr);
    EXPECT_NE(blocks[0].outputs[1], nullptr);
    EXPECT_TRUE(probe->of(Kind::set).empty());
}

// The readouts are read as a screen reads a VST 2 host's display: 30 times a second of audio,
// whatever the length of the runs; each output holds what the last read gave.
class ReadoutRate : public AdapterTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ReadoutRate, ThirtyReadsASecondWhateverTheRuns) {
    const uint32_t length = GetParam();
    create(30000.0);  // a read every 1000 frames
    connectAll();
    // The last run is cut short to end at frame 30000: with 4096 a run, seven full ones leave 1328
    // frames.
    for (uint32_t done = 0; done < 30000; done += length) {
        run(std::min(length, 30000 - done));
        // The probe answers a readout with the number of times it has been read, so the port shows
        // whether it holds the latest read.
        EXPECT_EQ(control(kMidiActivity), static_cast<float>(probe->reads[kMidiActivity]));
        EXPECT_EQ(control(kVuLeft), static_cast<float>(probe->reads[kVuLeft]));
    }
    // Runs of 4096 frames make just eight runs, so one run must be able to hold several reads.
    EXPECT_EQ(probe->reads[kMidiActivity], 31) << "one at the start, one every 1000 frames";
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (lv2ports::isControlOutput(i)) {
            EXPECT_EQ(probe->reads[i], probe->reads[kMidiActivity]) << kParameters[i].symbol;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RunLengths, ReadoutRate, ::testing::Values(1u, 64u, 1000u, 4096u));

TEST_F(AdapterTest, APositionInBeatsAloneOrAStoppedTransport) {
    create();
    connectAll();
    transport.beatPosition(0, 10.5, 120.0f);  // four beats a bar until told otherwise
    run(480);
    // Bar 2 with no beat given stands at 2 * 4 = 8 quarter notes, which both of the following runs
    // must report.
    lv2host::Position stopped;
    stopped.frame = 1000;
    stopped.speed = 0.0f;
    stopped.bar = 2;
    transport.position(0, stopped);
    run(480);
    run(480);
    const std::vector<Call> blocks = probe->of(Kind::block);
    ASSERT_EQ(blocks.size(), 3u);
    ASSERT_TRUE(blocks[0].time);
    EXPECT_EQ(blocks[0].time->ppqPos, 10.5);
    // The bar start is worked out from the beats alone: 10.5 lies in the third bar of four, which
    // starts at 8.
    EXPECT_EQ(blocks[0].time->barStartPos, 8.0);
    EXPECT_EQ(blocks[0].time->flags & kVstTransportPlaying, kVstTransportPlaying);
    for (int b = 1; b < 3; ++b) {
        ASSERT_TRUE(blocks[b].time);
        EXPECT_EQ(blocks[b].time->samplePos, 1000.0) << "a stopped transport stands";
        EXPECT_EQ(blocks[b].time->ppqPos, 8.0);
        EXPECT_EQ(blocks[b].time->flags & kVstTransportPlaying, 0);
    }
    // Stopping counts as a change, but for one block: the second run brought no new position.
    EXPECT_EQ(blocks[1].time->flags & kVstTransportChanged, kVstTransportChanged);
    EXPECT_EQ(blocks[2].time->flags & kVstTransportChanged, 0);
}

}  // namespace
}  // namespace lv2test
