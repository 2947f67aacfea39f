#include <cmath>
#include <cstdlib>

#include "MyVst.h"
#include "SaturatingCast.h"

// Once per block: resynchronise to the host's bar position, cut the bar into slices and place
// the positions. The bar is limited to the buffers' length, the slice number to this block's
// division, so that recording and playback stay inside the buffers and the recorded bar.
void MyVst::start_scramble_block() {
    blockDivision = beatDivision;
    double bar = 4.0 * blockSampleRate / beatsPerSecond;
    double slice = (4.0 / blockDivision) * blockSampleRate / beatsPerSecond;
    if (bar > glitchBufferSize) {
        bar = glitchBufferSize;
        slice = bar / blockDivision;
    }
    barLength = bar;

    if (fBarPosition != fPrevBarPosition) {
        const double position = double(fBarPosition) * blockSampleRate / beatsPerSecond;
        barSamplePos = truncToInt(std::fmin(position, glitchBufferSize));
    }
    if (barSamplePos == 0) glitchPos = 0;

    sliceLength = truncToInt(slice);
    if (sliceLength < 1) sliceLength = 1;
    if (sliceIndex >= blockDivision) sliceIndex %= blockDivision;  // drawn for a finer division
    update_glitch_buffers();
}

void MyVst::update_glitch_buffers() {
    if (glitchPos >= barLength) glitchPos = 0;
    glitchWriteL = glitchBufferL + glitchPos;
    glitchWriteR = glitchBufferR + glitchPos;
    slicePos = glitchPos % sliceLength;

    if (slicePos == 0 && blockDivision != 1) {
        sliceIndex = std::rand() % blockDivision;
        fGlitchGain = 0.0f;
        glitchFadeIn = true;
    }
    if (slicePos > sliceLength - 100 && !glitchFadeOut) {
        fGlitchGain = 1.0f;
        glitchFadeOut = true;
    }
    const int32_t read = sliceIndex * sliceLength + slicePos;
    glitchReadL = glitchBufferL + read;
    glitchReadR = glitchBufferR + read;
}

// The selected shares of the frame are recorded; a sample that is not finite is recorded as
// silence, or it would be played back bar after bar.
void MyVst::record_glitch(float dryL, float dryR, float wetL, float wetR) {
    const bool dry = fScrambleDry == 1.0f, wet = fScrambleWet == 1.0f;
    const double mix = fMix;
    double left = 0.0, right = 0.0;
    if (dry) {
        left += mix * dryL;
        right += mix * dryR;
    }
    if (wet) {
        left += (1.0 - mix) * wetL;
        right += (1.0 - mix) * wetR;
    }
    const float l = static_cast<float>(left), r = static_cast<float>(right);
    *glitchWriteL = std::isfinite(l) ? l : 0.0f;
    *glitchWriteR = std::isfinite(r) ? r : 0.0f;
}

void MyVst::play_glitch(float* gL, float* gR) {
    if (glitchFadeIn) {
        fGlitchGain = static_cast<float>(fGlitchGain + 0.01);
        if (fGlitchGain > 1.0) {
            fGlitchGain = 1.0f;
            glitchFadeIn = false;
        }
    }
    if (glitchFadeOut) {
        fGlitchGain = static_cast<float>(fGlitchGain - 0.01);
        if (fGlitchGain < 0.0) {
            fGlitchGain = 0.0f;
            glitchFadeOut = false;
        }
    }
    *gL = *glitchReadL * fGlitchGain;
    *gR = *glitchReadR * fGlitchGain;
}

void MyVst::advance_glitch() {
    glitchPos += 1;
    barSamplePos += 1;
    if (barSamplePos >= barLength) {
        glitchPos = 0;
        barSamplePos = 0;
    }
    update_glitch_buffers();
}
