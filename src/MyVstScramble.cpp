#include <cmath>

#include "MyVst.h"
#include "MyVstChain.h"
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

void MyVst::update_glitch_buffers() { stage::updateGlitchBuffers(*this); }
