#include <cmath>

#include "MyVst.h"
#include "MyVstChain.h"
#include "SaturatingCast.h"

// Once per block: resynchronise to the host's bar position, cut the bar into slices and place
// the positions. The bar is limited to the buffers' length, the slice number to this block's
// division, so that recording and playback stay inside the buffers and the recorded bar.
void MyVst::start_scramble_block() {
    chain::Scramble& s = scramble;
    s.blockDivision = beatDivision;
    double bar = 4.0 * blockSampleRate / beatsPerSecond;
    double slice = (4.0 / s.blockDivision) * blockSampleRate / beatsPerSecond;
    if (bar > s.glitchBufferSize) {
        bar = s.glitchBufferSize;
        slice = bar / s.blockDivision;
    }
    s.barLength = bar;

    if (lfo.fBarPosition != lfo.fPrevBarPosition) {
        const double position = double(lfo.fBarPosition) * blockSampleRate / beatsPerSecond;
        s.barSamplePos = truncToInt(std::fmin(position, s.glitchBufferSize));
    }
    if (s.barSamplePos == 0) s.glitchPos = 0;

    s.sliceLength = truncToInt(slice);
    if (s.sliceLength < 1) s.sliceLength = 1;
    if (s.sliceIndex >= s.blockDivision) s.sliceIndex %= s.blockDivision;  // drawn for a finer one
    stage::updateGlitchBuffers(s);
}
