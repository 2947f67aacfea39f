// The effect's members after construction and the setter's derived values, where no host can
// look; what the first blocks hear, whatever memory the effect was built in; and construction
// that cannot get its buffers.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <vector>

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

TEST_F(EffectTest, ConstructionLeavesSilentBuffersOnProgramZero) {
    MyVst effect(vsthost::InProcessHost::callback);
    ASSERT_TRUE(effect.isUsable());
    EXPECT_EQ(effect.scramble.glitchBufferSize, 440000);
    EXPECT_TRUE(allZero(effect.scramble.glitchBufferL, 440000));
    EXPECT_TRUE(allZero(effect.scramble.glitchBufferR, 440000));
    EXPECT_EQ(effect.getProgram(), 0);
}

// The whole numbers the setter derives (attackMs, releaseMs, midiNoteRange, beatDivision) are,
// after construction, what the setter derives from the values the effect holds: construction
// leaves none of them beside its value. Another effect, moved away and back, must agree.
TEST_F(EffectTest, ConstructionLeavesEveryDerivedNumberAsTheSetterDerivesIt) {
    const MyVst built(vsthost::InProcessHost::callback);
    MyVst set(vsthost::InProcessHost::callback);
    for (const ParameterRow& row : kParameters) {
        if (!row.whole) continue;
        const int32_t index = static_cast<int32_t>(&row - kParameters);
        set.setParameter(index, 0.9f);
        set.setParameter(index, built.*row.value);
        EXPECT_EQ(set.*row.whole, built.*row.whole) << row.id;
    }
    set.setParameter(kBeat, 0.0f);
    set.setParameter(kBeat, built.fBeat);
    EXPECT_EQ(set.beatDivision, built.beatDivision);
}

// What the first blocks hear depends on nothing that construction leaves unset: effects built
// over memory of any content sound the same, bit for bit, on every program a host may choose
// first, and report the same values.
TEST_F(EffectTest, WhatTheFirstBlocksHearDoesNotDependOnTheMemoryTheEffectWasBuiltIn) {
    VstTimeInfo time = testing_support::hostTime;
    vsthost::InProcessHost host(&time);
    const auto heard = [&](unsigned char fill, int32_t program) {
        void* memory = ::operator new(sizeof(MyVst), std::align_val_t(alignof(MyVst)));
        std::memset(memory, fill, sizeof(MyVst));
        MyVst* effect = new (memory) MyVst(vsthost::InProcessHost::callback);
        host.attach(effect->getAeffect());
        effect->setProgram(program);
        std::srand(1);  // the scramble's slices draw from rand()
        constexpr int kFrames = 512;
        std::vector<float> in[2], out[2], heard;
        for (int block = 0; block < 8; ++block) {
            for (int c = 0; c < 2; ++c) {
                in[c].resize(kFrames);
                out[c].assign(kFrames, 0.0f);
                for (int i = 0; i < kFrames; ++i)
                    in[c][i] = 0.5f * std::sin(0.01f * (block * kFrames + i) * (c + 1));
            }
            float* inputs[2] = {in[0].data(), in[1].data()};
            float* outputs[2] = {out[0].data(), out[1].data()};
            effect->processReplacing(inputs, outputs, kFrames);
            for (int c = 0; c < 2; ++c) heard.insert(heard.end(), out[c].begin(), out[c].end());
        }
        for (int32_t i = 0; i < kNumParams; ++i) heard.push_back(effect->getParameter(i));
        effect->~MyVst();
        ::operator delete(memory, std::align_val_t(alignof(MyVst)));
        return heard;
    };
    for (int32_t program = 0; program < kNumPrograms; ++program) {
        const std::vector<float> zeros = heard(0x00, program);
        for (unsigned char fill : {0xFF, 0x5A, 0x7F}) {
            const std::vector<float> other = heard(fill, program);
            ASSERT_EQ(other.size(), zeros.size());
            EXPECT_EQ(std::memcmp(other.data(), zeros.data(), zeros.size() * sizeof(float)), 0)
                << "program " << program << ", built over bytes " << int(fill);
        }
    }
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
    const struct {
        float beat;
        int32_t division;
    } cases[] = {
        {0.0f, 1},   {0.16f, 1}, {0.17f, 2},
        {0.5f, 8},   {0.61f, 8}, {0.67f, 16},
        {0.99f, 32}, {1.0f, 64}, {-0.5f, 1},
        {-1e30f, 1}, {2.0f, 64}, {1e30f, 64},
        {inf, 64},   {-inf, 1},  {std::numeric_limits<float>::quiet_NaN(), 1},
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
        const float values[] = {-3.0f, 0.0f, 0.2f,
                                0.4f,  0.6f, 0.8f,
                                1.0f,  7.0f, std::numeric_limits<float>::quiet_NaN()};
        while (!stop)
            for (float v : values) effect.setParameter(kBeat, v);
    });
    bool valid = true;
    for (int i = 0; i < 2000000 && valid; ++i) {
        const int32_t d = effect.beatDivision;
        valid = d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32 || d == 64;
    }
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
