#include <cmath>

#include "MyVst.h"

namespace {

// Beyond sqrt(6) the cubic soft clip turns the value's sign and the resonance loop runs away.
constexpr double kSoftClipLimit = 2.449489742783178;

inline float flushSmall(float v) { return std::fabs(v) < 0.000001 ? 0.0f : v; }

}  // namespace

// Four one-pole sections per channel with resonance feedback from the fourth into the input:
// new(n) = (new(n-1) + old(n-1)) * gain - old(n) * pole. Both channels share the coefficients.
void MyVst::filter_block(float* inL, float* inR, float cutoff, float* outL, float* outR) {
    const float x = *inL;
    if (cutoff < 0.0001) cutoff = 0.0f;

    const float r = static_cast<float>(1.0 - cutoff);
    fStageGain = static_cast<float>((cutoff * double(0.8f)) * r + cutoff);
    fStagePole = static_cast<float>(double(fStageGain) + fStageGain - 1.0);
    fResFeedback = static_cast<float>(
        ((double(0.5f) * r) * ((1.0 - r) + (double(5.6f) * r) * r) + 1.0) * fFilterQ);

    const double gain = fStageGain, pole = fStagePole, feedback = fResFeedback;
    const float type = fFilterType;
    float* const out[2] = {outL, outR};

    for (int c = 0; c < 2; ++c) {
        const float sample = c == 0 ? x : *inR;  // the right input is read after outL is written
        // Small state values count as zero; every one of them is rewritten below.
        const float s0 = flushSmall(b0[c]), s1 = flushSmall(b1[c]), s2 = flushSmall(b2[c]),
                    s3 = flushSmall(b3[c]), s4 = flushSmall(b4[c]);

        float in = static_cast<float>(sample - feedback * s4);
        const float n1 = static_cast<float>((double(s0) + in) * gain - s1 * pole);
        const float n2 = static_cast<float>((double(n1) + s1) * gain - s2 * pole);
        const float n3 = static_cast<float>((double(n2) + s2) * gain - s3 * pole);
        float n4 = static_cast<float>((double(n3) + s3) * gain - s4 * pole);
        if (n4 > kSoftClipLimit) n4 = static_cast<float>(kSoftClipLimit);
        if (n4 < -kSoftClipLimit) n4 = static_cast<float>(-kSoftClipLimit);
        n4 = static_cast<float>(n4 - ((double(n4) * n4) * n4) * double(0.166667f));

        float lowPass = n4, bandMid = n3;
        if (!std::isfinite(in + n1 + n2 + n3 + n4)) {
            // A state that is not finite would stay so for ever: start the channel afresh.
            in = lowPass = bandMid = 0.0f;
            b0[c] = b1[c] = b2[c] = b3[c] = b4[c] = 0.0f;
        } else {
            b0[c] = in;
            b1[c] = n1;
            b2[c] = n2;
            b3[c] = n3;
            b4[c] = n4;
        }

        if (type <= 0.33)
            *out[c] = lowPass;
        else if (type <= 0.66)
            *out[c] = static_cast<float>((double(bandMid) - lowPass) * 3.0f);
        else
            *out[c] = static_cast<float>(double(in) - lowPass);
    }
}
