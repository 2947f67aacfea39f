// The LV2 adapter in-process around the probe effect, driven as an LV2 host drives an instance:
// what its ports, atoms and features become on the way to the effect. What the adapter core does
// with them (blocks, splits, MIDI lists, the transport's arithmetic, the readouts' rate) is
// tests/adapter's.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Adapter.h"
#include "Lv2Host.h"
#include "ProbeEffect.h"

namespace adaptertest {
namespace {

using lv2adapter::Adapter;
using Kind = Call::Kind;
// run() does not check its length against this, so a test that uses the fixture's buffers must
// stay within it.
constexpr uint32_t kFrames = 8192;  // room in the host's buffers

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
    ASSERT_EQ(atFrames,
              "midi 100 144\nblock 200\nmidi 100 128\nblock 312 at 4800.000000 ppq 9.500000 "
              "tempo 120.000000\n");
    for (uint32_t unit :
         {map.map(LV2_ATOM__frameTime), map.map(LV2_ATOM__beatTime), 0xBEBEBEBEu, 0xFFFFFFFFu}) {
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

// The readouts go to their control outputs after every run, as the core last read them.
TEST_F(AdapterTest, TheControlOutputsHoldTheReadouts) {
    create(30000.0);  // a read every 1000 frames
    connectAll();
    for (int i = 0; i < 5; ++i) {
        run(700);
        for (int32_t p = 0; p < kNumParams; ++p) {
            if (lv2ports::isControlOutput(p)) {
                EXPECT_EQ(control(p), static_cast<float>(probe->reads[p])) << kParameters[p].id;
            }
        }
    }
    EXPECT_EQ(probe->reads[kMidiActivity], 4) << "at frames 0, 1000, 2000 and 3000";
}

// What each property of a time:Position object, as hosts type them, makes of the transport the
// effect is told: a position in bars and beats or in beats alone, a frame, a speed, a signature
// and a tempo in beats of any note value.
TEST_F(AdapterTest, APositionsPropertiesReachTheTransport) {
    using Key = lv2host::EventBuffer::Key;
    lv2host::Position typed;  // as Ardour types them: longs, ints and floats
    typed.frame = 1000;
    typed.speed = 0.0f;
    typed.bar = 2;
    const struct {
        const char* what;
        std::function<void(lv2host::EventBuffer&)> write;
        const char* told;
    } cases[] = {
        {"typed as Ardour does", [&](lv2host::EventBuffer& t) { t.position(0, typed); },
         "block 480 at 1000.000000 ppq 8.000000 tempo 120.000000\n"},
        {"in beats alone", [](lv2host::EventBuffer& t) { t.beatPosition(0, 10.5, 120.0f); },
         "block 480 at 0.000000 ppq 10.500000 tempo 120.000000\n"},
        {"every property a double, in eighths",
         [](lv2host::EventBuffer& t) {
             t.position(0, {{Key::frame, 96000},
                            {Key::speed, 1},
                            {Key::bar, 1},
                            {Key::barBeat, 3},
                            {Key::beatUnit, 8},
                            {Key::beatsPerBar, 6},
                            {Key::beatsPerMinute, 90}});
         },
         "block 480 at 96000.000000 ppq 4.500000 tempo 45.000000\n"},
    };
    for (const auto& c : cases) {
        create();
        connectAll();
        c.write(transport);
        run(480);
        EXPECT_EQ(told(probe->calls), c.told) << c.what;
    }
}

// Where each host's positions put the effect, as the hosts send them at 44100 Hz, 120 quarter
// notes a minute in 4/4, in runs of 512 frames with the position at a run's start. Ardour and
// jalv send the beat within the bar as barBeat, a fraction; Qtractor 0.9 sends, once per beat at
// the first run past it, the bar's first beat as barBeat and the whole beat of the bar, from 1, as
// beat, so that the fraction of the beat is the frames played since.
TEST_F(AdapterTest, EachHostsPositionsGiveTheBarPositionTheyMean) {
    using Key = lv2host::EventBuffer::Key;
    struct Update {
        int64_t frame;  // of the transport, and of the run it comes with
        double bar, barBeat;
        std::optional<double> beat;
    };
    auto qtractor = [](int64_t frame, double bar, double beat, double barBeat) {
        return Update{frame, bar, barBeat, beat};
    };
    const double quarter = 22050.0;  // frames
    const struct {
        const char* host;
        std::vector<Update> updates;
        double ppq, barStart;  // in the run of the last update
    } cases[] = {
        {"Ardour, past the second beat", {{22528, 0, 22528 / quarter, {}}}, 22528 / quarter, 0.0},
        {"jalv, past the second bar's start",
         {{88576, 1, 88576 / quarter - 4, {}}},
         88576 / quarter,
         4.0},
        {"Ardour, in the middle of a beat", {{0, 2, 1.5, {}}}, 9.5, 8.0},
        {"a host that sends the beat from the song's start as well", {{0, 1, 0.5, 4.5}}, 4.5, 4.0},
        {"Qtractor, past the second beat",
         {qtractor(0, 0, 1, 0), qtractor(22528, 0, 2, 0)},
         22528 / quarter,
         0.0},
        {"Qtractor, beat by beat past the second bar's start",
         {qtractor(0, 0, 1, 0), qtractor(22528, 0, 2, 0), qtractor(44544, 0, 3, 0),
          qtractor(66560, 0, 4, 0), qtractor(88576, 1, 1, 4)},
         88576 / quarter,
         4.0},
        {"Qtractor, started in the middle of the second beat",
         {qtractor(33280, 0, 2, 0)},
         33280 / quarter,
         0.0},
        {"Qtractor, moved to a beat that neither the frames played nor the frame reach",
         {qtractor(0, 0, 1, 0), qtractor(512, 3, 2, 12)},
         13.0,
         12.0},
    };
    for (const auto& c : cases) {
        create(44100.0);
        connectAll();
        int64_t frame = 0;
        for (const Update& u : c.updates) {
            for (; frame < u.frame; frame += 512) run(512);
            const auto f = static_cast<double>(u.frame);
            if (u.beat)
                transport.position(0, {{Key::frame, f},
                                       {Key::speed, 1},
                                       {Key::beatUnit, 4},
                                       {Key::beatsPerBar, 4},
                                       {Key::beatsPerMinute, 120},
                                       {Key::bar, u.bar},
                                       {Key::beat, *u.beat},
                                       {Key::barBeat, u.barBeat}});
            else
                transport.position(0, {{Key::frame, f},
                                       {Key::speed, 1},
                                       {Key::beatUnit, 4},
                                       {Key::beatsPerBar, 4},
                                       {Key::beatsPerMinute, 120},
                                       {Key::bar, u.bar},
                                       {Key::barBeat, u.barBeat}});
            probe->calls.clear();
            run(512);
            frame += 512;
        }
        const std::vector<Call> blocks = probe->of(Kind::block);
        ASSERT_FALSE(blocks.empty()) << c.host;
        ASSERT_TRUE(blocks.front().time) << c.host;
        EXPECT_NEAR(blocks.front().time->ppqPos, c.ppq, 1e-9) << c.host;
        EXPECT_EQ(blocks.front().time->barStartPos, c.barStart) << c.host;
    }
}

}  // namespace
}  // namespace adaptertest
