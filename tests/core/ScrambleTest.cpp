// The scramble buffer's slices, positions and limits, watched from inside the effect.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "MyVst.h"
#include "TestSupport.h"

namespace {

class ScrambleTest : public ::testing::Test {
protected:
    ScrambleTest()
        : effect((setenv("XDG_STATE_HOME", state.path().c_str(), 1),
                  vsthost::InProcessHost::callback)) {
        host.attach(effect.getAeffect());
        hostTime.sampleRate = 44100.0;
        hostTime.tempo = 120.0;
        hostTime.ppqPos = hostTime.barStartPos = 0.0;
        effect.setProgram(3);
        effect.setParameter(kScrambleDry, 1.0f);
        effect.setParameter(kScrambleWet, 1.0f);
    }

    void run(int frames, float value = 0.3f) {
        in[0].assign(frames, value);
        in[1].assign(frames, -value);
        out[0].resize(frames);
        out[1].resize(frames);
        float* i[2] = {in[0].data(), in[1].data()};
        float* o[2] = {out[0].data(), out[1].data()};
        effect.processReplacing(i, o, frames);
    }

    // The playback position stays inside the bar and the buffers.
    void expectPositionsInside() {
        const long read = effect.scramble.glitchReadL - effect.scramble.glitchBufferL;
        const long write = effect.scramble.glitchWriteL - effect.scramble.glitchBufferL;
        ASSERT_GE(read, 0);
        ASSERT_LT(read, long(effect.scramble.blockDivision) * effect.scramble.sliceLength);
        ASSERT_LE(long(effect.scramble.blockDivision) * effect.scramble.sliceLength,
                  effect.scramble.barLength);
        ASSERT_GE(write, 0);
        ASSERT_LT(write, effect.scramble.barLength);
        ASSERT_LE(effect.scramble.barLength, effect.scramble.glitchBufferSize);
        ASSERT_GE(effect.scramble.sliceLength, 1);
    }

    testing_support::TempDir state;
    VstTimeInfo hostTime = testing_support::hostTime;
    vsthost::InProcessHost host{&hostTime};
    MyVst effect;
    std::vector<float> in[2], out[2];
};

}  // namespace

TEST_F(ScrambleTest, SliceLengthsFollowDivisionTempoAndRate) {
    const struct {
        float beat;
        double rate, tempo;
        int32_t slice;
    } cases[] = {
        {0.0f, 44100, 120, 88200},
        {0.67f, 44100, 120, 5512},
        {1.0f, 44100, 120, 1378},
        {0.5f, 48000, 90, 16000},
        {0.17f, 96000, 60, 192000},
        // A bar beyond the buffers is cut to their length.
        {0.0f, 192000, 20, 440000},
        {0.67f, 192000, 20, 27500},
    };
    for (const auto& c : cases) {
        hostTime.sampleRate = c.rate;
        hostTime.tempo = c.tempo;
        effect.setParameter(kBeat, c.beat);
        run(16);
        EXPECT_EQ(effect.scramble.sliceLength, c.slice)
            << c.beat << " " << c.rate << " " << c.tempo;
        expectPositionsInside();
    }
}

TEST_F(ScrambleTest, ABarOfSixteenthsEndsWithAShortSliceOfItsOwn) {
    effect.setParameter(kBeat, 0.67f);
    run(1);
    // After each one-frame block the positions are placed for the next frame.
    std::vector<int32_t> starts;
    for (int frame = 1; frame < 88200 + 10; ++frame) {
        if (effect.scramble.slicePos == 0) starts.push_back(effect.scramble.glitchPos);
        run(1);
    }
    std::vector<int32_t> expected;
    for (int32_t s = 5512; s < 88200; s += 5512) expected.push_back(s);  // ... 82680, 88192
    expected.push_back(0);                                               // the next bar
    EXPECT_EQ(starts, expected);
    EXPECT_EQ(expected[expected.size() - 2], 88192);
}

TEST_F(ScrambleTest, ABlockOnABarStartResetsTheRecordPosition) {
    effect.setParameter(kBeat, 0.67f);
    hostTime.ppqPos = 1.5;
    run(512);
    EXPECT_EQ(effect.scramble.barSamplePos, int32_t(1.5 * 22050) + 512);
    EXPECT_NE(effect.scramble.glitchPos, 0);
    hostTime.ppqPos = hostTime.barStartPos = 4.0;
    run(0);
    EXPECT_EQ(effect.scramble.barSamplePos, 0);
    EXPECT_EQ(effect.scramble.glitchPos, 0);
}

TEST_F(ScrambleTest, StoppedTransportKeepsTheBarsCycling) {
    effect.setParameter(kBeat, 0.0f);
    for (int block = 0; block < 200; ++block) run(512);  // 102400 frames, past one bar
    EXPECT_EQ(effect.scramble.barSamplePos, 102400 - 88200);
    EXPECT_EQ(effect.scramble.glitchPos, 102400 - 88200);
}

TEST_F(ScrambleTest, ChangingTheDivisionEveryBlockKeepsPlaybackInsideTheBar) {
    std::srand(11);
    const float beats[] = {1.0f, 0.0f, 0.67f, 0.17f, 1.0f, 0.5f, 0.0f, 0.99f};
    for (int block = 0; block < 2000; ++block) {
        effect.setParameter(kBeat, beats[block % 8]);
        run(block % 3 == 0 ? 1 : 333);
        expectPositionsInside();
        // A division lowered mid-block must not let a slice drawn for it run past the bar.
        effect.setParameter(kBeat, beats[(block + 3) % 8]);
        run(7);
        expectPositionsInside();
    }
}

TEST_F(ScrambleTest, SlowTempoAtAHighRateStaysInsideTheBuffers) {
    hostTime.sampleRate = 192000.0;
    hostTime.tempo = 20.0;
    effect.setParameter(kBeat, 0.0f);
    for (int block = 0; block < 2000; ++block) {  // over two limited bars
        run(512);
        expectPositionsInside();
    }
    hostTime.ppqPos = 3.9;  // a position beyond the limited bar
    run(512);
    expectPositionsInside();
    hostTime.ppqPos = -1.0e12;
    run(512);
    expectPositionsInside();
}

TEST_F(ScrambleTest, WithoutUsableTimeTheLastValidValuesStandIn) {
    effect.setParameter(kBeat, 0.67f);
    host.time = nullptr;
    run(64);
    EXPECT_EQ(effect.scramble.sliceLength, 5512) << "120 quarter notes a minute at the set rate";
    effect.setSampleRate(48000.0f);
    run(64);
    EXPECT_EQ(effect.scramble.sliceLength, 6000);

    host.time = &hostTime;
    hostTime.sampleRate = 96000.0;
    hostTime.tempo = 150.0;
    run(64);
    EXPECT_EQ(effect.scramble.sliceLength, 9600);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double bad : {0.0, -44100.0, nan, std::numeric_limits<double>::infinity()}) {
        hostTime.sampleRate = bad;
        hostTime.tempo = bad;
        hostTime.ppqPos = nan;
        run(64);
        EXPECT_EQ(effect.scramble.sliceLength, 9600) << bad;
        for (float v : out[0]) ASSERT_TRUE(std::isfinite(v));
        expectPositionsInside();
    }
}

TEST_F(ScrambleTest, BothSwitchesOffRecordSilence) {
    effect.setParameter(kScrambleDry, 0.0f);
    effect.setParameter(kScrambleWet, 0.9f);
    effect.scramble.glitchBufferL[5] = effect.scramble.glitchBufferR[5] = 1.0f;
    for (int block = 0; block < 180; ++block) run(512, 0.7f);
    for (int32_t i = 0; i < 88200; ++i) {
        ASSERT_EQ(effect.scramble.glitchBufferL[i], 0.0f) << i;
        ASSERT_EQ(effect.scramble.glitchBufferR[i], 0.0f) << i;
    }
}

TEST_F(ScrambleTest, SamplesThatAreNotFiniteAreRecordedAsSilence) {
    effect.setParameter(kMix, 1.0f);
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        run(256, bad);
    run(256, 0.25f);
    for (int32_t i = 0; i < 768; ++i) {
        ASSERT_TRUE(std::isfinite(effect.scramble.glitchBufferL[i])) << i;
        ASSERT_TRUE(std::isfinite(effect.scramble.glitchBufferR[i])) << i;
    }
    EXPECT_EQ(effect.scramble.glitchBufferL[600], 0.25f);
}
