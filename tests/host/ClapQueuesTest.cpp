// What the CLAP host hands over besides audio, without a plug-in: the event lists in time order
// and within their room, the fixed-point units, the transport as the VST 2 host's time information
// gives it, and the streams that move fewer bytes a call or fail on purpose.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ClapQueues.h"
#include "SteadyTransport.h"

namespace {

using claphost::EventList;

// Exercises the event list, the unit conversion, the transport and the streams, each built afresh
// by its test with nothing shared between them. Lists and streams are filled or drained through
// the C tables a plug-in would get, where each function takes its own table as first argument.
// Events go in by typed calls, which sort them by time, by append, which does not, or by a
// plug-in's try_push, and come out as headers or as the plain records of paramEvents. timeAt reads
// through the list's pointer unchecked, so its index must lie below the list's size.
uint32_t timeAt(const EventList& list, size_t i) { return list.at(i)->time; }

// Added at 300, 0, 300, 100 and 0, the events must come out as parameter 2, the note, parameter 3,
// parameter 1 and the MIDI message. The two pairs of equal times show that a later event goes
// behind an earlier one of its time.
TEST(ClapEventListTest, KeepsEventsInTimeOrderAndThoseOfOneTimeAsAdded) {
    EventList list;
    ASSERT_TRUE(list.paramValue(1, 0.1, 300));
    ASSERT_TRUE(list.paramValue(2, 0.2, 0));
    ASSERT_TRUE(list.midi(0x90, 60, 100, 300));
    ASSERT_TRUE(list.paramValue(3, 0.3, 100));
    ASSERT_TRUE(list.note(CLAP_EVENT_NOTE_ON, 60, 0, 0.5, 0));
    ASSERT_EQ(list.size(), 5u);
    const clap_input_events_t* in = list.input();
    ASSERT_EQ(in->size(in), 5u);
    const uint32_t times[] = {0, 0, 100, 300, 300};
    const uint16_t types[] = {CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_NOTE_ON, CLAP_EVENT_PARAM_VALUE,
                              CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_MIDI};
    for (uint32_t i = 0; i < 5; ++i) {
        const clap_event_header_t* e = in->get(in, i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->time, times[i]) << i;
        EXPECT_EQ(e->type, types[i]) << i;
        EXPECT_EQ(e->space_id, CLAP_CORE_EVENT_SPACE_ID);
        // Every event lies where its doubles can be read.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % alignof(double), 0u) << i;
    }
    // Parameter 1 was added before the MIDI message of the same time 300, so it has to hold index
    // 3 and the message index 4.
    EXPECT_EQ(reinterpret_cast<const clap_event_param_value_t*>(in->get(in, 3))->param_id, 1u);
    EXPECT_EQ(in->get(in, 5), nullptr);

    // Appended, an event keeps its place whatever its time.
    ASSERT_TRUE(list.append(*list.at(0)));
    EXPECT_EQ(timeAt(list, 5), 0u);
    list.clear();
    EXPECT_TRUE(list.empty());
    // The table fetched before the clear still serves and shows the list as it is now.
    EXPECT_EQ(in->size(in), 0u);
}

TEST(ClapEventListTest, RefusesWhatItHasNoRoomForAndCopiesWhatIsPushed) {
    // The two limits are tried apart. Here there are plenty of bytes but room for three events, so
    // the fourth is refused by count.
    EventList few(1 << 16, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(few.paramValue(1, 0.0, i));
    EXPECT_FALSE(few.paramValue(1, 0.0, 9));
    // Now a hundred events are allowed but the bytes hold one parameter event and 8 more, so the
    // second is refused by size.
    EventList small(sizeof(clap_event_param_value_t) + 8, 100);
    EXPECT_TRUE(small.paramValue(1, 0.0));
    EXPECT_FALSE(small.paramValue(1, 0.0));
    // A header that says it is smaller than a header is no event.
    clap_event_header_t bad{};
    bad.size = 4;
    EXPECT_FALSE(small.append(bad));

    EventList out;
    const clap_output_events_t* push = out.output();
    clap_event_param_gesture_t gesture{};
    gesture.header = {sizeof gesture, 7, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_BEGIN,
                      0};
    gesture.param_id = 4;
    ASSERT_TRUE(push->try_push(push, &gesture.header));
    gesture.param_id = 5;  // the list holds its own copy
    // A null event is refused and leaves the list as it was: just the one gesture is found below.
    EXPECT_FALSE(push->try_push(push, nullptr));
    const auto params = out.paramEvents();
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(params[0].id, 4u);
    EXPECT_EQ(params[0].time, 7u);
}

TEST(ClapFixedPointTest, RoundsToTheUnitAndHoldsToTheRange) {
    const double unit = 1.0 / static_cast<double>(CLAP_BEATTIME_FACTOR);
    // 0.6 of a unit gives 1 and 0.4 gives 0, on the negative side too, so the value is rounded and
    // not cut off. Finite numbers beyond the range stop at its ends, since converting such a
    // double to an integer is undefined in C++. NaN and infinity both give 0, so infinity does not
    // stop at the end as 1e300 does.
    const struct {
        double x;
        int64_t fixed;
    } cases[] = {
        {0.0, 0},
        {1.0, CLAP_BEATTIME_FACTOR},
        {-2.5, -5 * (CLAP_BEATTIME_FACTOR / 2)},
        {0.6 * unit, 1},
        {-0.6 * unit, -1},
        {0.4 * unit, 0},
        {1e300, std::numeric_limits<int64_t>::max()},
        {-1e300, std::numeric_limits<int64_t>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(claphost::fixedPoint(c.x), c.fixed) << c.x;
}

TEST(ClapTransportTest, GivesTheSteadyTransportsPositionsInBeatsSecondsAndBars) {
    // Bar 3 of a 4/4 song at 120 quarter notes a minute, 1.5 quarter notes into it.
    const vsthost::SteadyTransport steady{48000.0, 120.0, 3, false};
    // 36000 frames at 48000 Hz are 0.75 s, or 1.5 quarter notes at 120 a minute. Bar 3 begins
    // after two bars of four quarter notes, at 8 quarter notes or 4 s, which makes the position
    // 9.5 quarter notes and 4.75 s.
    const VstTimeInfo time = steady.at(36000);
    const clap_event_transport_t t = claphost::transportOf(time);
    EXPECT_EQ(t.header.type, CLAP_EVENT_TRANSPORT);
    EXPECT_EQ(t.header.size, sizeof t);
    EXPECT_EQ(t.flags,
              static_cast<uint32_t>(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                                    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
                                    CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING));
    EXPECT_EQ(t.song_pos_beats, 19 * (CLAP_BEATTIME_FACTOR / 2));   // 9.5 quarter notes
    EXPECT_EQ(t.song_pos_seconds, 19 * (CLAP_SECTIME_FACTOR / 4));  // 4.75 s
    EXPECT_EQ(t.bar_start, 8 * CLAP_BEATTIME_FACTOR);
    EXPECT_EQ(t.bar_number, 2);  // bar 3, counted from 0
    EXPECT_EQ(t.tempo, 120.0);
    EXPECT_EQ(t.tempo_inc, 0.0);
    EXPECT_EQ(t.tsig_num, 4);
    EXPECT_EQ(t.tsig_denom, 4);

    // What the time information leaves out, the transport leaves out; a loop comes in both units.
    VstTimeInfo sparse{};
    sparse.sampleRate = 44100.0;
    sparse.samplePos = 44100.0;
    sparse.tempo = 90.0;
    sparse.cycleStartPos = 4.0;
    sparse.cycleEndPos = 8.0;
    sparse.flags = kVstTempoValid | kVstCyclePosValid | kVstTransportCycleActive;
    const clap_event_transport_t s = claphost::transportOf(sparse);
    EXPECT_EQ(s.flags,
              static_cast<uint32_t>(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
                                    CLAP_TRANSPORT_IS_LOOP_ACTIVE));
    EXPECT_EQ(s.song_pos_beats, 0);
    EXPECT_EQ(s.song_pos_seconds, CLAP_SECTIME_FACTOR);
    EXPECT_EQ(s.loop_start_beats, 4 * CLAP_BEATTIME_FACTOR);
    // The loop is given in quarter notes only, and the tempo turns them into seconds: 8 * 60 / 90
    // is about 5.33 s.
    EXPECT_EQ(s.loop_end_seconds, claphost::fixedPoint(8.0 * 60.0 / 90.0));
    EXPECT_EQ(s.tsig_num, 4);  // 4/4 stands in, unflagged
    // Without a sample rate there is nothing to divide the position by, so the seconds are left
    // out.
    sparse.sampleRate = 0.0;
    EXPECT_EQ(claphost::transportOf(sparse).flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, 0u);
}

TEST(ClapStreamTest, MovesAtMostTheBytesItIsShapedForAndFailsWhereItIsToldTo) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
    {
        // At most 3 bytes a call and no failure: the seven bytes come as 3, 3 and 1, then 0 marks
        // the end. That last call is counted too, which makes four.
        claphost::InputStream in(bytes, {3, -1});
        const clap_istream_t* s = in.stream();
        uint8_t got[16] = {};
        EXPECT_EQ(s->read(s, got, 16), 3);
        EXPECT_EQ(s->read(s, got + 3, 16), 3);
        EXPECT_EQ(s->read(s, got + 6, 16), 1);
        EXPECT_EQ(s->read(s, got + 7, 16), 0);  // the end
        EXPECT_EQ(std::vector<uint8_t>(got, got + 7), bytes);
        EXPECT_EQ(in.calls(), 4u);
    }
    {
        // No limit a call, but a failure after byte 5: the first read stops there although 16 were
        // asked for, and the next gives -1, which a reader can tell from the 0 of a proper end.
        claphost::InputStream in(bytes, {0, 5});
        const clap_istream_t* s = in.stream();
        uint8_t got[16];
        EXPECT_EQ(s->read(s, got, 16), 5);
        EXPECT_EQ(s->read(s, got, 16), -1);
    }
    {
        claphost::OutputStream out({2, 5});
        const clap_ostream_t* s = out.stream();
        EXPECT_EQ(s->write(s, bytes.data(), 7), 2);
        EXPECT_EQ(s->write(s, bytes.data() + 2, 5), 2);
        // The shape allows 2 bytes a call, but 4 have gone already and the stream fails at 5, so
        // only one is taken.
        EXPECT_EQ(s->write(s, bytes.data() + 4, 3), 1);
        EXPECT_EQ(s->write(s, bytes.data() + 5, 2), -1);
        // What was accepted before the failure is kept, and nothing of the failed write is added.
        EXPECT_EQ(out.bytes(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5));
    }
}

}  // namespace
