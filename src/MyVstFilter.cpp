#include "MyVst.h"
#include "MyVstChain.h"

// One frame through the filter, a channel at a time: the left input is read before anything is
// written, and the right input after the left output is written.
void MyVst::filter_block(float* inL, float* inR, float cutoff, float* outL, float* outR) {
    const stage::FilterCoefficients k = stage::filterCoefficients(cutoff, fFilterQ);
    fStageGain = k.fStageGain;
    fStagePole = k.fStagePole;
    fResFeedback = k.fResFeedback;
    const float type = fFilterType;

    float* const in[2] = {inL, inR};
    float* const out[2] = {outL, outR};
    for (int c = 0; c < 2; ++c) {
        stage::FilterState<double> state{b0[c], b1[c], b2[c], b3[c], b4[c]};
        *out[c] = static_cast<float>(stage::filterFrame(state, k, type, double(*in[c])));
        b0[c] = static_cast<float>(state.b0);
        b1[c] = static_cast<float>(state.b1);
        b2[c] = static_cast<float>(state.b2);
        b3[c] = static_cast<float>(state.b3);
        b4[c] = static_cast<float>(state.b4);
    }
}
