// The effect's members after construction and the setter's derived values, where no host can
// look; and construction that cannot get its buffers.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include "MyVst.h"
#include "MyVstMain.h"
#include "TestSupport.h"

namespace {

// Raised only around a single main_plugin call, so every other test gets its buffers.
std::atomic<bool> failBufferAllocations{false};

}  // namespace

// The scramble buffers are the only arrays of 440000 floats; refuse them on request. Every
// array form is replaced, so that all arrays of the test program, the library's own included,
// come from malloc and go back to free.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    // Only this exact size, 1760000 bytes with 4-byte floats, is refused; other nothrow arrays
    // still succeed while the flag is up.
    if (failBufferAllocations && size == 440000 * sizeof(float)) return nullptr;
    // malloc(0) may return null, which a caller would take for a failed allocation, so an empty
    // array asks for one byte.
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class EffectTest : public ::testing::Test {
protected:
    // The effect's dump file goes under this directory, so the variable is set before a test body
    // constructs its effect.
    void SetUp() override { setenv("XDG_STATE_HOME", state.path().c_str(), 1); }
    // As a fixture member it outlives the effect, which is local to the test body.
    testing_support::TempDir state;
};

bool allZero(const float* buffer, int32_t size) {
    for (int32_t i = 0; i < size; ++i)
        if (buffer[i] != 0.0f) return false;
    return true;
}

}  // namespace

TEST_F(EffectTest, ConstructionLeavesTheDocumentedState) {
    MyVst effect(vsthost::InProcessHost::callback);
    ASSERT_TRUE(effect.isUsable());
    EXPECT_EQ(effect.scramble.glitchBufferSize, 440000);
    EXPECT_TRUE(allZero(effect.scramble.glitchBufferL, 440000));
    EXPECT_TRUE(allZero(effect.scramble.glitchBufferR, 440000));
    EXPECT_EQ(effect.getProgram(), 0);
    EXPECT_EQ(effect.scramble.glitchPos, 0);
    EXPECT_EQ(effect.scramble.sliceIndex, 0);
    EXPECT_EQ(effect.scramble.barSamplePos, 0);
    EXPECT_EQ(effect.scramble.fGlitchGain, 1.0f);
    EXPECT_FALSE(effect.scramble.glitchFadeIn);
    EXPECT_FALSE(effect.scramble.glitchFadeOut);
    EXPECT_EQ(effect.lfo.lfoCounter, 0u);
    // Programs do not keep kMidiNoteRange, so this pair comes from construction and not from
    // program 0.
    EXPECT_EQ(effect.midiNoteRange, 350);
    EXPECT_EQ(effect.fMidiNoteRange, 1.0f);
    // Program 0's kSens 0.055 replaced the 0.02 that construction set first.
    EXPECT_EQ(effect.attackMs, 54);
    EXPECT_EQ(effect.releaseMs, 109);
    // Program 0 sets kBeat to 0.61, which lies between 3/6 and 4/6: step 3, hence 2 to the power
    // 3.
    EXPECT_EQ(effect.beatDivision, 8);
    const chain::Filter f = effect.filter;
    for (int c = 0; c < 2; ++c) EXPECT_EQ(f.b0[c] + f.b1[c] + f.b2[c] + f.b3[c] + f.b4[c], 0.0f);
}

TEST_F(EffectTest, ResumeSilencesTheBuffersAndKeepsSliceAndFadeState) {
    MyVst effect(vsthost::InProcessHost::callback);
    effect.scramble.glitchBufferL[1234] = 0.5f;
    // 439999 is the last index, so clearing that stops one sample short is caught.
    effect.scramble.glitchBufferR[439999] = -0.5f;
    // These four values all differ from those construction leaves (0, 0, 1.0 and false), so a
    // resume that reset any of them would fail below.
    effect.scramble.sliceIndex = 5;
    effect.scramble.glitchPos = 77;
    effect.scramble.fGlitchGain = 0.3f;
    effect.scramble.glitchFadeOut = true;
    effect.resume();
    EXPECT_TRUE(allZero(effect.scramble.glitchBufferL, 440000));
    EXPECT_TRUE(allZero(effect.scramble.glitchBufferR, 440000));
    EXPECT_EQ(effect.scramble.sliceIndex, 5);
    EXPECT_EQ(effect.scramble.glitchPos, 77);
    EXPECT_EQ(effect.scramble.fGlitchGain, 0.3f);
    EXPECT_TRUE(effect.scramble.glitchFadeOut);
}

TEST_F(EffectTest, BeatDivisionIsAlwaysOneOfSevenValues) {
    MyVst effect(vsthost::InProcessHost::callback);
    const float inf = std::numeric_limits<float>::infinity();
    // Each sixth of the range doubles the division: 0.16 is below 1/6 and gives 1, 0.17 is above
    // it and gives 2, 0.99 is still in step 5 and gives 32, and 64 needs 1.0 or more. Values
    // outside the range and the infinities take the nearer end; NaN gives 1.
    const struct {
        float beat;
        int32_t division;
    } cases[] = {
        {0.0f, 1},  {0.16f, 1},  {0.17f, 2},  {0.5f, 8},   {0.61f, 8},  {0.67f, 16},
        {0.99f, 32}, {1.0f, 64}, {-0.5f, 1},  {-1e30f, 1}, {2.0f, 64},  {1e30f, 64},
        {inf, 64},  {-inf, 1},   {std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (const auto& c : cases) {
        effect.setParameter(kBeat, c.beat);
        EXPECT_EQ(effect.beatDivision, c.division) << c.beat;
    }
}

using EffectConcurrencyTest = EffectTest;

TEST_F(EffectConcurrencyTest, BeatDivisionIsNeverSeenHalfComputed) {
    MyVst effect(vsthost::InProcessHost::callback);
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        // The out-of-range values and NaN are there so that a raw or not yet limited result, if it
        // were ever stored, could show up in the reader.
        const float values[] = {-3.0f, 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 7.0f,
                                std::numeric_limits<float>::quiet_NaN()};
        while (!stop)
            for (float v : values) effect.setParameter(kBeat, v);
    });
    bool valid = true;
    for (int i = 0; i < 2000000 && valid; ++i) {
        // Read once into a local: seven separate reads could each meet a different valid division
        // and match none of the comparisons.
        const int32_t d = effect.beatDivision;
        valid = d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32 || d == 64;
    }
    // The setter loops until it sees this, so it must come before join. The verdict is checked
    // only after join, because leaving the test with the thread still joinable would terminate the
    // program.
    stop = true;
    setter.join();
    EXPECT_TRUE(valid);
}

TEST_F(EffectTest, TheEntryAnswersNullWhenTheBuffersCannotBeHad) {
    failBufferAllocations = true;
    AEffect* effect = main_plugin(vsthost::InProcessHost::callback);
    // Lowered before the check, so the second call below gets its buffers.
    failBufferAllocations = false;
    EXPECT_EQ(effect, nullptr);

    // A refused construction must not keep a later one from succeeding.
    effect = main_plugin(vsthost::InProcessHost::callback);
    ASSERT_NE(effect, nullptr);
    // effClose deletes the effect, so the pointer must not be used after this.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
