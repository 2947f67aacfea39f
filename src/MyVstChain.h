// The chain's arithmetic for one sample frame, stage by stage, on the stages' state (MyVstState.h).
// The frame loop of processReplacing runs it on a block's local copies of the state; the stage
// operations of MyVst run it on the effect's own, one frame per call. Formulas are evaluated in
// double and rounded to float where the value is stored, as everywhere in the chain. What works
// on both channels at once is written for any pair of doubles (FloatMode.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FloatMode.h"
#include "MyVstState.h"
#include "SaturatingCast.h"

namespace stage {

// ---- Bit crusher ----

// How many low bits of a sample's 16-bit integer form the setting clears.
inline int32_t crusherShift(float bitCrush) {
    // Settings outside 0..1 keep the shift within what an int32 can be shifted by.
    int32_t bits = truncToInt(double(bitCrush) * 16.0f);
    if (bits < -15) bits = -15;
    if (bits > 16) bits = 16;
    return 16 - bits;
}

// The bits of a sample's integer form that the setting keeps.
inline int32_t crusherKeep(float bitCrush) {
    return static_cast<int32_t>(~0u << crusherShift(bitCrush));
}

// crusherKeep for a setting read at every frame, derived again only when the setting has
// changed since the last frame, which is seldom.
class CrusherMask {
public:
    explicit CrusherMask(float fBitCrush) : setting(fBitCrush), keep(crusherKeep(fBitCrush)) {}
    int32_t operator()(float fBitCrush) {
        if (!(fBitCrush == setting)) {
            setting = fBitCrush;
            keep = crusherKeep(fBitCrush);
        }
        return keep;
    }

private:
    float setting;
    int32_t keep;
};

// Both samples scaled to a signed integer of about 16 bits, the low bits cleared and scaled
// back. Input without an integer form saturates (NaN becomes 0), so nothing unbounded reaches
// the filter.
template <class Pair>
Pair crushed(Pair x, int32_t keep) {
    const Pair q = truncatedToInt((x * Pair(65535.0f)) / Pair(2.0), keep);
    return (q + q) / Pair(65535.0);
}

// ---- LFO ----

inline float sineAroundHalf(double phase, float fLfoEffect) {
    return static_cast<float>(std::sin(phase) * fLfoEffect / 2.0 + 0.5);
}

// The rate multiple that the three-position switch selects: x1, x10 or x100.
inline unsigned lfoMultiple(float fLfoRateMultiple) {
    if (fLfoRateMultiple > 0.33 && fLfoRateMultiple < 0.66) return 10;
    if (fLfoRateMultiple > 0.66) return 100;
    return 1;
}

// A sine around 0.5 whose phase comes afresh from the frame counter (free-running) or from the
// position in the bar (synchronised). 3.14 and the fixed 44100 are what the rates are tuned to.
// The synchronised value is the same for the same position and settings, so its sine is taken
// again only when one of them has changed.
inline float lfoValue(chain::Lfo& lfo, float fLfoRateMultiple, float fLfoRate, float fSync,
                      float fLfoEffect) {
    if (fSync == 1.0f) {
        chain::Lfo::Synced& last = lfo.synced;
        if (!(last.valid && last.fBarPosition == lfo.fBarPosition &&
              last.fLfoRateMultiple == fLfoRateMultiple && last.fLfoRate == fLfoRate &&
              last.fLfoEffect == fLfoEffect)) {
            const unsigned m = lfoMultiple(fLfoRateMultiple);
            const unsigned steps = truncToUnsigned(double(fLfoRate) * 8.0f);
            const double phase =
                ((((m * 44100u) * double(lfo.fBarPosition)) * steps) * 0.5 * 3.14) / 44100.0;
            last = {lfo.fBarPosition,
                    fLfoRateMultiple,
                    fLfoRate,
                    fLfoEffect,
                    sineAroundHalf(phase, fLfoEffect),
                    true};
        }
        return last.value;
    }
    const uint32_t n = 2u * lfoMultiple(fLfoRateMultiple) * lfo.lfoCounter;  // wraps modulo 2^32
    return sineAroundHalf(((n * 3.14) * fLfoRate) / 44100.0, fLfoEffect);
}

// ---- Envelope follower and cutoff smoothing ----

// The follower's level moved towards |x|. The limits also catch NaN, so the level restarts from
// 0 rather than staying not-a-number for ever.
inline float followedLevel(float level, float x, float attack, float release) {
    const float a = std::fabs(x);
    if (a > level)
        level = static_cast<float>((double(level) - a) * attack + a);
    else if (a < level)
        level = static_cast<float>((double(level) - a) * release + a);
    if (level >= 1.0)
        level = 1.0f;
    else if (!(level > 0.0))
        level = 0.0f;
    return level;
}

// The follower's level mapped by the depth and the reverse switch to the modulation value.
inline float envelopeModulation(float level, float fEnvEffect, float fReverseEnv) {
    float mod;
    if (fReverseEnv == 0.0f)
        mod = static_cast<float>(double(fEnvEffect) * level);
    else
        mod = static_cast<float>(fEnvEffect * (0.5 - level));
    if (mod >= 1.0)
        mod = 1.0f;
    else if (!(mod > 0.000001))
        mod = 0.0f;
    return mod;
}

// The smoothed cutoff moved towards manual + (mod - 0.5), rising with the attack coefficient and
// falling with the release one. A target that is not a number counts as 0.
inline float smoothedCutoff(float envelope, float mod, float manual, float attack, float release) {
    float target = static_cast<float>((double(mod) - 0.5) + manual);
    if (target >= 1.0)
        target = 1.0f;
    else if (!(target >= 0.000001))
        target = 0.0f;

    if (target > envelope)
        envelope = static_cast<float>((double(envelope) - target) * attack + target);
    else
        envelope = static_cast<float>((double(envelope) - target) * release + target);
    if (envelope >= 1.0)
        envelope = 1.0f;
    else if (!(envelope > 0.000001))
        envelope = 0.0f;
    return envelope;
}

// ---- Filter ----

struct FilterCoefficients {
    float fStageGain, fStagePole, fResFeedback;
};

// Both channels share the coefficients, recomputed from the cutoff at every frame.
inline FilterCoefficients filterCoefficients(float cutoff, float fFilterQ) {
    if (cutoff < 0.0001) cutoff = 0.0f;
    FilterCoefficients k;
    const float r = static_cast<float>(1.0 - cutoff);
    k.fStageGain = static_cast<float>((cutoff * double(0.8f)) * r + cutoff);
    k.fStagePole = static_cast<float>(double(k.fStageGain) + k.fStageGain - 1.0);
    k.fResFeedback = static_cast<float>(
        ((double(0.5f) * r) * ((1.0 - r) + (double(5.6f) * r) * r) + 1.0) * fFilterQ);
    return k;
}

// The cubic soft clip x - x^3/6 peaks at sqrt(2) and falls back to zero at about sqrt(6); beyond
// that it turns the value's sign and grows, and the resonance loop runs away. The fourth section
// is held within +-sqrt(6) before the clip, which leaves every value inside as it was.
constexpr double kSoftClipLimit = 2.449489742783178;

// How the filter reaches the channels of its state: both at once as a pair, or one alone.
template <class Pair>
struct BothChannels {
    using Value = Pair;
    Pair get(const float (&b)[2]) const { return Pair(b[0], b[1]); }
    void put(float (&b)[2], Pair v) const { v.store(&b[0], &b[1]); }
};

struct OneChannel {
    using Value = double;
    int c;  // 0 left, 1 right
    double get(const float (&b)[2]) const { return b[c]; }
    void put(float (&b)[2], double v) const { b[c] = static_cast<float>(v); }
};

template <class Value>
Value flushSmall(Value v) {
    return zeroWhere(magnitude(v) < Value(0.000001), v);
}

// One frame of the filter on the channels given (both at once, or one): four one-pole sections with
// resonance feedback from the fourth into the input, new(n) = (new(n-1) + old(n-1)) * gain - old(n)
// * pole, and a cubic soft clip on the fourth. Gives the output that the filter type chooses, to be
// stored as a float.
template <class Channels>
typename Channels::Value filterFrame(chain::Filter& b, const FilterCoefficients& k,
                                     float fFilterType, typename Channels::Value x,
                                     Channels channels) {
    using Value = typename Channels::Value;
    const Value gain(k.fStageGain), pole(k.fStagePole), feedback(k.fResFeedback);
    // Small state values count as zero; every one of them is rewritten below.
    const Value s0 = flushSmall(channels.get(b.b0)), s1 = flushSmall(channels.get(b.b1)),
                s2 = flushSmall(channels.get(b.b2)), s3 = flushSmall(channels.get(b.b3)),
                s4 = flushSmall(channels.get(b.b4));

    Value in = roundedToFloat(x - feedback * s4);
    Value n1 = roundedToFloat((s0 + in) * gain - s1 * pole);
    Value n2 = roundedToFloat((n1 + s1) * gain - s2 * pole);
    Value n3 = roundedToFloat((n2 + s2) * gain - s3 * pole);
    Value n4 = roundedToFloat((n3 + s3) * gain - s4 * pole);
    const Value limit(static_cast<float>(kSoftClipLimit));
    n4 = notBelow(notAbove(n4, limit), Value(0.0) - limit);
    n4 = roundedToFloat(n4 - ((n4 * n4) * n4) * Value(0.166667f));

    // A channel whose values do not add up (in float) to a finite sum would stay so for ever:
    // it starts afresh.
    const auto finite = finiteFloatSum(in, n1, n2, n3, n4);
    if (!allOf(finite)) {
        in = keepWhere(finite, in);
        n1 = keepWhere(finite, n1);
        n2 = keepWhere(finite, n2);
        n3 = keepWhere(finite, n3);
        n4 = keepWhere(finite, n4);
    }
    channels.put(b.b0, in);
    channels.put(b.b1, n1);
    channels.put(b.b2, n2);
    channels.put(b.b3, n3);
    channels.put(b.b4, n4);
    b.fStageGain = k.fStageGain;
    b.fStagePole = k.fStagePole;
    b.fResFeedback = k.fResFeedback;

    if (fFilterType <= 0.33) return n4;
    if (fFilterType <= 0.66) return (n3 - n4) * Value(3.0f);
    return in - n4;
}

// ---- Scramble buffer ----

inline void updateGlitchBuffers(chain::Scramble& s) {
    if (s.glitchPos >= s.barLength) s.glitchPos = 0;
    s.glitchWriteL = s.glitchBufferL + s.glitchPos;
    s.glitchWriteR = s.glitchBufferR + s.glitchPos;
    s.slicePos = s.glitchPos % s.sliceLength;

    if (s.slicePos == 0 && s.blockDivision != 1) {
        s.sliceIndex = std::rand() % s.blockDivision;
        s.fGlitchGain = 0.0f;
        s.glitchFadeIn = true;
    }
    if (s.slicePos > s.sliceLength - 100 && !s.glitchFadeOut) {
        s.fGlitchGain = 1.0f;
        s.glitchFadeOut = true;
    }
    const int32_t read = s.sliceIndex * s.sliceLength + s.slicePos;
    s.glitchReadL = s.glitchBufferL + read;
    s.glitchReadR = s.glitchBufferR + read;
}

// The shares of the dry and the wet pair that the switches select are recorded; a sample that
// is not finite is recorded as silence, or it would be played back bar after bar.
template <class Pair>
void recordGlitch(chain::Scramble& s, Pair dry, Pair wet, float fScrambleDry, float fScrambleWet,
                  float fMix) {
    const double mix = fMix;
    Pair recorded(0.0);
    if (fScrambleDry == 1.0f) recorded = recorded + Pair(mix) * dry;
    if (fScrambleWet == 1.0f) recorded = recorded + Pair(1.0 - mix) * wet;
    recorded = roundedToFloat(recorded);
    zeroWhere(notFinite(recorded), recorded).store(s.glitchWriteL, s.glitchWriteR);
}

// The playback pair: the fade step of the gain, then the samples at the playback position.
template <class Pair>
Pair playGlitch(chain::Scramble& s) {
    if (s.glitchFadeIn) {
        s.fGlitchGain = static_cast<float>(s.fGlitchGain + 0.01);
        if (s.fGlitchGain > 1.0) {
            s.fGlitchGain = 1.0f;
            s.glitchFadeIn = false;
        }
    }
    if (s.glitchFadeOut) {
        s.fGlitchGain = static_cast<float>(s.fGlitchGain - 0.01);
        if (s.fGlitchGain < 0.0) {
            s.fGlitchGain = 0.0f;
            s.glitchFadeOut = false;
        }
    }
    return {*s.glitchReadL * s.fGlitchGain, *s.glitchReadR * s.fGlitchGain};
}

inline void advanceGlitch(chain::Scramble& s) {
    s.glitchPos += 1;
    s.barSamplePos += 1;
    if (s.barSamplePos >= s.barLength) {
        s.glitchPos = 0;
        s.barSamplePos = 0;
    }
    updateGlitchBuffers(s);
}

// ---- Mix and volume ----

// The wet (filter), dry and playback pairs mixed as the two switches choose. Any other
// combination of their values leaves the filter output as it is.
template <class Pair>
Pair mixed(Pair wet, Pair dry, Pair played, float fScrambleDry, float fScrambleWet, float fMix) {
    const Pair mix(fMix), wetShare(1.0 - double(fMix));
    if (fScrambleDry == 0.0f && fScrambleWet == 0.0f) return wetShare * wet + mix * dry;
    if (fScrambleDry == 1.0f && fScrambleWet == 0.0f) return wetShare * wet + mix * played;
    if (fScrambleDry == 0.0f && fScrambleWet == 1.0f) return wetShare * played + mix * dry;
    if (fScrambleDry == 1.0f && fScrambleWet == 1.0f) return played;
    return wet;
}

// The output gain is twice the volume: 0.5 is unity.
template <class Value>
Value amplified(Value sample, float fOutputVolume) {
    return sample * Value(double(fOutputVolume)) * Value(2.0);
}

// ---- Level meter ----

// The peak levels of both channels: fast rise, slow fall. A level that is not finite would stay
// so; it restarts at 0.
template <class Pair>
Pair followedPeaks(Pair level, Pair sample, float attack, float release) {
    const Pair a = magnitude(sample);
    const Pair coefficient = select(a > level, Pair(attack), Pair(release));
    const Pair next = roundedToFloat((level - a) * coefficient + a);
    return zeroWhere(notFinite(next), next);
}

// The meter moved one frame towards the magnitudes of the output.
template <class Pair>
void followPeaks(chain::Meter& m, Pair sample) {
    const Pair level =
        followedPeaks(Pair(m.fVuLeft, m.fVuRight), sample, m.fVuAttackCoef, m.fVuReleaseCoef);
    m.fVuLeft = static_cast<float>(level.left());
    m.fVuRight = static_cast<float>(level.right());
}

}  // namespace stage
