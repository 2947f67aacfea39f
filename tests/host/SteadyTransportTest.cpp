// The time information of the steady 4/4 transport that the renderer and the tests play, at
// positions worked out by hand: where playing starts, within a bar, on a bar line, from a later
// bar at another tempo and rate.
#include <gtest/gtest.h>

#include "SteadyTransport.h"

namespace {

constexpr int32_t kEveryBlock =
    kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;

}  // namespace

TEST(SteadyTransportTest, GivesPositionsBarsAndFlagsAtEachFrame) {
    const struct {
        vsthost::SteadyTransport transport;
        int64_t frame;
        double samplePos, ppq, barStart;
        int32_t flags;
    } cases[] = {
        {{44100.0, 120.0, 1, false}, 0, 0.0, 0.0, 0.0, kEveryBlock},
        {{44100.0, 120.0, 1, false}, 99225, 99225.0, 4.5, 4.0, kEveryBlock},
        {{44100.0, 120.0, 1, false}, 88200, 88200.0, 4.0, 4.0, kEveryBlock},
        {{44100.0, 120.0, 1, false}, 88199, 88199.0, 88199.0 / 22050.0, 0.0, kEveryBlock},
        {{48000.0, 90.0, 3, true}, 0, 256000.0, 8.0, 8.0, kEveryBlock | kVstTransportChanged},
        {{48000.0, 90.0, 3, true}, 112000, 368000.0, 11.5, 8.0, kEveryBlock},
        {{48000.0, 90.0, 3, true}, 128000, 384000.0, 12.0, 12.0, kEveryBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transport.tempo << " BPM from bar "
                                        << c.transport.startBar << ", frame " << c.frame);
        const VstTimeInfo t = c.transport.at(c.frame);
        EXPECT_EQ(t.samplePos, c.samplePos);
        EXPECT_EQ(t.sampleRate, c.transport.sampleRate);
        EXPECT_EQ(t.ppqPos, c.ppq);
        EXPECT_EQ(t.tempo, c.transport.tempo);
        EXPECT_EQ(t.barStartPos, c.barStart);
        EXPECT_EQ(t.timeSigNumerator, 4);
        EXPECT_EQ(t.timeSigDenominator, 4);
        EXPECT_EQ(t.flags, c.flags);
        EXPECT_EQ(t.nanoSeconds, 0.0);
    }
}
