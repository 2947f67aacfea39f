// The stages of the chain one at a time, on an effect created in-process.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "MyVst.h"
#include "MyVstChain.h"
#include "TestSupport.h"

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Changes a stage's state as the audio thread does: a copy, changed and stored back.
template <class S, class Change>
void change(Shared<S>& shared, Change edit) {
    S s = shared;
    edit(s);
    shared = s;
}

class StageTest : public ::testing::Test {
protected:
    StageTest()
        : effect((setenv("XDG_STATE_HOME", state.path().c_str(), 1),
                  vsthost::InProcessHost::callback)) {}
    testing_support::TempDir state;
    MyVst effect;
};

}  // namespace

TEST_F(StageTest, CrusherQuantisesBothSamplesWithOneShift) {
    const struct {
        float bitCrush, in, out;
    } cases[] = {
        {1.0f, 0.0f, 0.0f},
        {1.0f, 0.5f, 0.49997711181640625f},
        {1.0f, -0.5f, -0.49997711181640625f},
        {1.0f, 1.0f, 0.9999847412109375f},
        {0.5f, 0.5f, 0.4921950101852417f},
        {0.5f, -0.5f, -0.5000076293945312f},
        {0.05f, -3.1e-5f, -2.000030517578125f},  // q = -1: just past -2 / 65535
        {0.05f, -0.9f, -2.000030517578125f},
        {0.05f, 0.9f, 0.0f},
        {0.05f, -1.0f / 65535.0f, 0.0f},
        {0.1f, 0.7f, 0.0f},
        {0.1f, -0.3f, -1.0000152587890625f},
        // No integer form: NaN is silence, the rest saturates to the largest value of its sign.
        {1.0f, kNaN, 0.0f},
        {1.0f, kInf, 65537.0f},
        {1.0f, 1.0e30f, 65537.0f},
        {1.0f, -kInf, -65537.0f},
        {0.5f, -1.0e30f, -65537.0f},
        // Settings outside 0..1 stay defined.
        {2.0f, 0.5f, 0.49997711181640625f},
        {-1.0f, 0.5f, 0.0f},
        {kNaN, 0.9f, 0.0f},
    };
    for (const auto& c : cases) {
        effect.setParameter(kBitCrush, c.bitCrush);
        float left = c.in, right = -c.in;
        effect.bit_decimator_function(&left, &right);
        EXPECT_EQ(left, c.out) << c.bitCrush << " " << c.in;
        float alone = -c.in, unused = 0.0f;
        effect.bit_decimator_function(&alone, &unused);
        EXPECT_EQ(right, alone) << "right uses the same shift";
    }
}

// The frame loop derives the crusher's mask again only when the setting changes: after any
// sequence of settings it holds what the setting of the moment gives.
TEST(CrusherMaskTest, FollowsEveryChangeOfTheSetting) {
    const float settings[] = {0.24f, 0.24f, 0.5f, 0.0f, -0.0f, 0.0625f, kNaN,
                              kNaN,  0.24f, 1.0f, 2.0f, -1.0f, 1.0f};
    stage::CrusherMask mask(settings[0]);
    for (float setting : settings) EXPECT_EQ(mask(setting), stage::crusherKeep(setting)) << setting;
}

TEST_F(StageTest, FilterCoefficientsAtTheEndsOfTheRange) {
    effect.setParameter(kQ, 0.5f);
    float inL = 0.0f, inR = 0.0f, outL, outR;
    for (float cutoff : {0.0f, 0.00005f}) {
        effect.filter_block(&inL, &inR, cutoff, &outL, &outR);
        EXPECT_EQ(effect.filter.load().fStageGain, 0.0f);
        EXPECT_EQ(effect.filter.load().fStagePole, -1.0f);
        EXPECT_EQ(effect.filter.load().fResFeedback, static_cast<float>(3.799999952316284 * 0.5));
    }
    effect.filter_block(&inL, &inR, 1.0f, &outL, &outR);
    EXPECT_EQ(effect.filter.load().fStageGain, 1.0f);
    EXPECT_EQ(effect.filter.load().fStagePole, 1.0f);
    EXPECT_EQ(effect.filter.load().fResFeedback, 0.5f);
}

TEST_F(StageTest, FilterSilenceSmallStateAndTheHeldSections) {
    float inL = 0.0f, inR = 0.0f, outL = 1.0f, outR = 1.0f;
    for (int i = 0; i < 100; ++i) effect.filter_block(&inL, &inR, 0.5f, &outL, &outR);
    EXPECT_EQ(outL, 0.0f);
    EXPECT_EQ(outR, 0.0f);

    // State below 0.000001 counts as zero.
    effect.setParameter(kFilterType, 0.0f);
    change(effect.filter, [](auto& s) { s.b1[0] = 0.9e-6f; });
    change(effect.filter, [](auto& s) { s.b4[0] = -0.9e-6f; });
    effect.filter_block(&inL, &inR, 0.5f, &outL, &outR);
    EXPECT_EQ(outL, 0.0f);
    EXPECT_EQ(effect.filter.load().b1[0], 0.0f);

    // Below the cutoff floor sections 1 to 3 hold and b4 decays only through the soft clip.
    change(effect.filter, [](auto& s) { s.b1[0] = 0.3f; });
    change(effect.filter, [](auto& s) { s.b2[0] = 0.2f; });
    change(effect.filter, [](auto& s) { s.b3[0] = 0.1f; });
    change(effect.filter, [](auto& s) { s.b4[0] = 0.5f; });
    effect.setParameter(kQ, 0.0f);
    float previous = 0.5f;
    for (int i = 0; i < 100; ++i) {
        effect.filter_block(&inL, &inR, 0.00001f, &outL, &outR);
        ASSERT_EQ(effect.filter.load().b1[0], 0.3f);
        ASSERT_EQ(effect.filter.load().b2[0], 0.2f);
        ASSERT_EQ(effect.filter.load().b3[0], 0.1f);
        ASSERT_EQ(outL, effect.filter.load().b4[0]);
        ASSERT_LT(outL, previous) << i;  // the low pass decays ...
        previous = outL;
    }
    EXPECT_GT(previous, 0.1f) << "... slowly, rather than dropping to zero";
}

// What each type does at the two ends of the spectrum, once settled: a constant input, and one
// that turns over every frame (half the rate). The low pass passes the constant, lowered by the
// resonance's feedback; the high pass, the input less the low pass, passes the fastest and
// blocks the constant, which it does only because it subtracts from the feedback-reduced input
// (from the sample itself it would leave the feedback's share); the band pass blocks both.
TEST_F(StageTest, FilterTypesPassTheirEndsOfTheSpectrum) {
    enum Passes { lowEnd, neither, highEnd };
    const struct {
        float type;
        Passes passes;
    } cases[] = {
        {0.0f, lowEnd},  {0.33f, neither},  // the float 0.33 lies above the double 0.33
        {0.5f, neither}, {0.66f, highEnd},  // and the float 0.66 above the double 0.66
        {1.0f, highEnd},
    };
    const float x = 0.01f;  // small: the soft clip leaves it alone
    for (const auto& c : cases) {
        for (bool turning : {false, true}) {
            change(effect.filter, [](auto& s) { s = chain::Filter{}; });
            effect.setParameter(kQ, 0.7f);
            effect.setParameter(kFilterType, c.type);
            float level = 0.0f;
            for (int i = 0; i < 3000; ++i) {
                float inL = turning && i % 2 ? -x : x, inR = inL, outL, outR;
                effect.filter_block(&inL, &inR, 0.3f, &outL, &outR);
                if (i >= 2900) level = std::fmax(level, std::fabs(outL));
            }
            const bool passes = turning ? c.passes == highEnd : c.passes == lowEnd;
            SCOPED_TRACE(testing::Message()
                         << "type " << c.type << (turning ? ", turning" : ", constant"));
            if (passes)
                EXPECT_GT(level, x / 4);
            else
                EXPECT_LT(level, x * 1e-4f);
        }
    }
    // Without resonance the section input is the sample itself.
    effect.setParameter(kQ, 0.0f);
    float inL = 0.25f, inR = 0.0f, outL, outR;
    effect.filter_block(&inL, &inR, 0.3f, &outL, &outR);
    EXPECT_EQ(effect.filter.load().b0[0], 0.25f);
}

TEST_F(StageTest, FilterReadsTheInputBeforeWritingInPlace) {
    float a = 0.5f, b = 0.5f, c = 0.5f, d = 0.5f, outA, outB;
    MyVst other(vsthost::InProcessHost::callback);
    effect.filter_block(&a, &b, 0.6f, &a, &b);
    other.filter_block(&c, &d, 0.6f, &outA, &outB);
    EXPECT_EQ(a, outA);
    EXPECT_EQ(b, outB);
}

TEST_F(StageTest, FilterStateThatIsNotFiniteRestartsTheChannel) {
    change(effect.filter, [](auto& s) { s.b4[1] = kNaN; });
    change(effect.filter, [](auto& s) { s.b2[1] = kInf; });
    float inL = 0.1f, inR = 0.1f, outL, outR;
    effect.filter_block(&inL, &inR, 0.5f, &outL, &outR);
    EXPECT_TRUE(std::isfinite(outR));
    const chain::Filter f = effect.filter;
    for (const auto* b : {&f.b0, &f.b1, &f.b2, &f.b3, &f.b4}) EXPECT_EQ((*b)[1], 0.0f);
    EXPECT_NE(f.b0[0], 0.0f) << "the left channel goes on";
}

TEST_F(StageTest, SmoothingFollowsTheTargetWithinLimits) {
    change(effect.smoothing, [](auto& s) { s.fSensAttackCoef = s.fSensReleaseCoef = 0.0f; });
    const struct {
        float mod, manual, envelope;
    } cases[] = {
        {0.5f, 0.3f, 0.3f},       {0.5f, 1.7f, 1.0f}, {0.9f, 0.8f, 1.0f}, {0.1f, 0.3f, 0.0f},
        {0.5f, 0.0000005f, 0.0f}, {kNaN, 0.4f, 0.0f}, {0.5f, kNaN, 0.0f}, {0.5f, kInf, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(effect.filter_sensitivity_function(c.mod, c.manual), c.envelope)
            << c.mod << " " << c.manual;
        EXPECT_EQ(effect.smoothing.load().envelope, c.envelope);
    }
    // Rising uses the attack coefficient, falling the release one; equal leaves it alone.
    change(effect.smoothing, [](auto& s) { s.envelope = 0.2f; });
    change(effect.smoothing, [](auto& s) { s.fSensAttackCoef = 0.5f; });
    change(effect.smoothing, [](auto& s) { s.fSensReleaseCoef = 0.25f; });
    EXPECT_EQ(effect.filter_sensitivity_function(0.5f, 0.6f), 0.4f);
    EXPECT_EQ(effect.filter_sensitivity_function(0.5f, 0.0f), 0.1f);
    EXPECT_EQ(effect.filter_sensitivity_function(0.5f, 0.1f), 0.1f);
    // A coefficient far beyond 1 (a negative time) cannot leave a NaN behind.
    change(effect.smoothing, [](auto& s) { s.fSensAttackCoef = kInf; });
    EXPECT_EQ(effect.filter_sensitivity_function(0.5f, 0.7f), 0.0f);
    change(effect.smoothing, [](auto& s) { s.fSensAttackCoef = 0.0f; });
    EXPECT_EQ(effect.filter_sensitivity_function(0.5f, 0.7f), 0.7f);
}

TEST_F(StageTest, EnvelopeFollowerMapsItsLevel) {
    change(effect.smoothing, [](auto& s) { s.fEnvAttackCoef = s.fEnvReleaseCoef = 0.0f; });
    effect.setParameter(kEnvEffect, 0.8f);
    effect.setParameter(kReverseEnv, 0.0f);
    EXPECT_EQ(effect.filter_envelop_function(-0.5f), 0.4f);
    EXPECT_EQ(effect.smoothing.load().fEnvLevel, 0.5f);
    EXPECT_EQ(effect.filter_envelop_function(3.0f), 0.8f) << "the level stops at 1";
    EXPECT_EQ(effect.smoothing.load().fEnvLevel, 1.0f);
    effect.setParameter(kReverseEnv, 0.3f);  // anything but 0.0 reverses
    EXPECT_EQ(effect.filter_envelop_function(0.25f), static_cast<float>(0.8 * 0.25));
    EXPECT_EQ(effect.filter_envelop_function(0.7f), 0.0f);
    EXPECT_EQ(effect.smoothing.load().fFilterFreq, 0.0f);

    // Input without a level leaves it, and a level that went bad restarts from 0.
    change(effect.smoothing, [](auto& s) { s.fEnvLevel = 0.3f; });
    effect.filter_envelop_function(kNaN);
    EXPECT_EQ(effect.smoothing.load().fEnvLevel, 0.3f);
    change(effect.smoothing, [](auto& s) { s.fEnvAttackCoef = 0.5f; });
    effect.filter_envelop_function(kInf);
    EXPECT_EQ(effect.smoothing.load().fEnvLevel, 0.0f);
    effect.setParameter(kEnvEffect, kNaN);
    EXPECT_EQ(effect.filter_envelop_function(0.5f), 0.0f);
}

TEST_F(StageTest, LfoMultiplesScaleTheCounterAndDepthScalesTheSwing) {
    effect.setParameter(kSync, 0.0f);
    effect.setParameter(kLfoEffect, 1.0f);
    effect.setParameter(kLfoRate, 0.3f);
    const struct {
        float multiple;
        uint32_t factor;
    } cases[] = {{0.0f, 1}, {0.33f, 10}, {0.5f, 10}, {0.66f, 100}, {1.0f, 100}};
    for (const auto& c : cases) {
        for (uint32_t counter : {0u, 17u, 1000u, 123457u}) {
            effect.setParameter(kLfoRateMultiple, c.multiple);
            effect.lfo.lfoCounter = counter;
            const float scaled = effect.LFO_filter_modulation();
            effect.setParameter(kLfoRateMultiple, 0.0f);
            effect.lfo.lfoCounter = counter * c.factor;
            EXPECT_EQ(scaled, effect.LFO_filter_modulation()) << c.multiple << " " << counter;
        }
    }
    effect.lfo.lfoCounter = 0;
    EXPECT_EQ(effect.LFO_filter_modulation(), 0.5f) << "starts at the middle";
    effect.lfo.lfoCounter = 500;
    EXPECT_GT(effect.LFO_filter_modulation(), 0.5f) << "and rises";
    effect.setParameter(kLfoEffect, 0.0f);
    EXPECT_EQ(effect.LFO_filter_modulation(), 0.5f);
    // The product wraps modulo 2^32: with x100 the phase jumps back near 0.
    effect.setParameter(kLfoEffect, 1.0f);
    effect.setParameter(kLfoRateMultiple, 1.0f);
    effect.lfo.lfoCounter = 21474837;  // 200 * counter just past 2^32
    EXPECT_NEAR(effect.LFO_filter_modulation(), 0.5f, 2e-3f);
}

TEST_F(StageTest, SynchronisedLfoFollowsTheBarPositionInWholeSteps) {
    effect.setParameter(kSync, 1.0f);  // also rate 0.125 (one step) and multiple x1
    effect.setParameter(kLfoEffect, 1.0f);
    effect.lfo.fBarPosition = 1.0f;
    EXPECT_NEAR(effect.LFO_filter_modulation(), 1.0f, 1e-6f) << "a quarter cycle per quarter note";
    effect.lfo.fBarPosition = 0.0f;
    EXPECT_EQ(effect.LFO_filter_modulation(), 0.5f);
    effect.lfo.fBarPosition = 2.0f;
    EXPECT_NEAR(effect.LFO_filter_modulation(), 0.5f, 1e-3f);

    effect.setParameter(kLfoRate, 1.0f);  // eight steps
    effect.lfo.fBarPosition = 0.125f;
    EXPECT_NEAR(effect.LFO_filter_modulation(), 1.0f, 1e-6f);
    effect.setParameter(kLfoRate, 0.1f);  // no step: constant
    effect.lfo.fBarPosition = 1.3f;
    EXPECT_EQ(effect.LFO_filter_modulation(), 0.5f);
    effect.setParameter(kLfoRate, kNaN);
    EXPECT_EQ(effect.LFO_filter_modulation(), 0.5f);

    // Any other value of kSync runs free.
    effect.setParameter(kLfoRate, 1.0f);
    effect.fSync = 0.5f;
    effect.lfo.fBarPosition = 0.0f;
    effect.lfo.lfoCounter = 3000;
    EXPECT_NE(effect.LFO_filter_modulation(), 0.5f);
}

// The synchronised value is kept from call to call; a change of any of its inputs gives the
// value that the sine taken afresh gives.
TEST_F(StageTest, SynchronisedLfoTakesEveryChangeOfItsInputs) {
    effect.setParameter(kSync, 1.0f);
    const struct {
        float position, multiple, rate, depth;
    } inputs[] = {
        {1.0f, 0.0f, 0.125f, 1.0f}, {1.0f, 0.0f, 0.125f, 1.0f}, {1.5f, 0.0f, 0.125f, 1.0f},
        {1.5f, 0.5f, 0.125f, 1.0f}, {1.5f, 0.5f, 0.25f, 1.0f},  {1.5f, 0.5f, 0.25f, 0.5f},
        {1.5f, 1.0f, 0.25f, 0.5f},  {1.5f, 1.0f, kNaN, 0.5f},   {1.5f, 1.0f, 0.25f, 0.5f},
    };
    for (const auto& in : inputs) {
        effect.lfo.fBarPosition = in.position;
        effect.setParameter(kLfoRateMultiple, in.multiple);
        effect.setParameter(kLfoRate, in.rate);
        effect.setParameter(kLfoEffect, in.depth);
        const float value = effect.LFO_filter_modulation();
        effect.lfo.synced.valid = false;
        EXPECT_EQ(value, effect.LFO_filter_modulation())
            << in.position << " " << in.multiple << " " << in.rate << " " << in.depth;
    }
}

namespace {

// Frames of a constant sample after which the meter's left level has closed 99 % of the distance
// from where it starts to the sample's magnitude; 0 if it never does.
int framesToClose99(MyVst& effect, float from, float sample) {
    change(effect.meter, [&](auto& s) { s.fVuLeft = s.fVuRight = from; });
    const float target = from + 0.99f * (std::fabs(sample) - from);
    for (int n = 1; n <= 1000000; ++n) {
        float l = sample, r = 0.0f;
        effect.vu_matter_update(&l, &r);
        const float level = effect.meter.load().fVuLeft;
        if (std::fabs(sample) > from ? level >= target : level <= target) return n;
    }
    return 0;
}

}  // namespace

TEST_F(StageTest, MeterRisesFastFallsSlowlyAndCountsMagnitudes) {
    // A tenth of a second up and five seconds down, at the meter's fixed 44100 frames a second.
    // The coefficients are floats: one near 1 is held to 3e-8, which moves the 99 % time by
    // 0.003 % rising and 0.14 % falling, and the level's own rounding adds about as much; 1 %
    // is well clear of both.
    EXPECT_NEAR(framesToClose99(effect, 0.0f, 1.0f), 4410, 44);
    EXPECT_NEAR(framesToClose99(effect, 1.0f, 0.0f), 220500, 2205);
    EXPECT_NEAR(framesToClose99(effect, 0.5f, -0.1f), 220500, 2205)
        << "towards a smaller magnitude";

    change(effect.meter, [](auto& s) { s.fVuLeft = s.fVuRight = 0.0f; });
    float neg = -0.5f, pos = 0.5f;
    effect.vu_matter_update(&neg, &pos);
    EXPECT_EQ(effect.meter.load().fVuLeft, effect.meter.load().fVuRight);
    change(effect.meter, [](auto& s) { s.fVuLeft = 0.5f; });
    effect.vu_matter_update(&neg, &pos);
    EXPECT_EQ(effect.meter.load().fVuLeft, 0.5f) << "a frame at the level leaves it";

    float inf = kInf;
    effect.vu_matter_update(&inf, &inf);
    effect.vu_matter_update(&pos, &pos);
    EXPECT_TRUE(std::isfinite(effect.meter.load().fVuLeft));
}
