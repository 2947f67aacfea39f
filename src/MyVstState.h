// The state of the chain's stages, one struct per stage. The effect holds one of each; a block
// copies them into locals, runs its frames on the locals and stores them back. Those that
// another thread reads (a readout, the dump file) are held as Shared in the effect.
#pragma once

#include <cstdint>

namespace chain {

// The filter, per channel (index 0 left, 1 right): b0, the last input after the resonance
// feedback was subtracted, and b1 to b4, the outputs of the four sections, b4 after the soft
// clip. The coefficients are those of the last frame; every frame computes its own.
struct Filter {
    float b0[2], b1[2], b2[2], b3[2], b4[2];
    float fStageGain, fStagePole, fResFeedback;
};

// The cutoff's modulation and smoothing: the modulation value of the last frame, the smoothed
// cutoff the filter receives, the envelope follower's level, and the block's four coefficients.
struct Smoothing {
    float fFilterFreq;
    float envelope;
    float fEnvLevel;
    float fSensAttackCoef, fSensReleaseCoef;
    float fEnvAttackCoef, fEnvReleaseCoef;
};

// The LFO's frame counter and the host's position in the bar, in quarter notes, of this block
// and the one before. The synchronised value depends only on the position and the settings,
// which stay the same for a whole block: its last inputs and value are kept, so that the sine
// is evaluated again only when one of them changes.
struct Lfo {
    uint32_t lfoCounter;
    float fBarPosition;
    float fPrevBarPosition;
    struct Synced {
        float fBarPosition, fLfoRateMultiple, fLfoRate, fLfoEffect;
        float value;
        bool valid;
    } synced;
};

// The scramble: the recorded bar per channel, the record and playback positions and the fade of
// the playback gain. The bar is at most the buffers' length and the slices are cut for this
// block's division.
struct Scramble {
    static constexpr int32_t glitchBufferSize = 440000;
    float* glitchBufferL;
    float* glitchBufferR;
    double barLength;       // samples in four quarter notes
    int32_t blockDivision;  // the division this block's slices were cut for
    int32_t glitchPos;
    int32_t barSamplePos;
    int32_t sliceLength;
    int32_t slicePos;
    int32_t sliceIndex;
    float* glitchWriteL;
    float* glitchWriteR;
    const float* glitchReadL;
    const float* glitchReadR;
    float fGlitchGain;
    bool glitchFadeIn;
    bool glitchFadeOut;
};

// The level meter of the output: per channel a peak level with a fast rise and a slow fall.
struct Meter {
    float fVuLeft, fVuRight;
    float fVuAttackCoef, fVuReleaseCoef;
};

}  // namespace chain
