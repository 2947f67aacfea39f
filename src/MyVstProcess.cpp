#include <cmath>
#include <cstring>

#include "FloatMode.h"
#include "MyVst.h"

namespace {

bool isPositiveNumber(double x) { return x > 0.0 && std::isfinite(x); }

// exp(ln(0.01) / samples): a value smoothed with it closes 99 % of the distance in ms.
float smoothingCoefficient(int32_t ms, double sampleRate) {
    const double samples = ms * sampleRate * 0.001;
    return samples == 0.0 ? 0.0f : static_cast<float>(std::exp(std::log(0.01) / samples));
}

}  // namespace

// Once per block: the host's transport, the smoothing coefficients and the scramble's block
// start. Without usable time information the last valid rate and tempo stand in.
void MyVst::start_block() {
    fPrevBarPosition = fBarPosition;
    timeInfo = getTimeInfo(0xFFFF);

    if (timeInfo && isPositiveNumber(timeInfo->sampleRate)) lastValidRate = timeInfo->sampleRate;
    if (timeInfo && isPositiveNumber(timeInfo->tempo)) lastValidTempo = timeInfo->tempo;
    if (lastValidRate > 0.0)
        blockSampleRate = lastValidRate;
    else
        blockSampleRate = isPositiveNumber(sampleRate) ? sampleRate : 44100.0;

    fSensAttackCoef = smoothingCoefficient(attackMs, blockSampleRate);
    fSensReleaseCoef = smoothingCoefficient(releaseMs, blockSampleRate);
    fEnvAttackCoef = smoothingCoefficient(attackMs, blockSampleRate);
    fEnvReleaseCoef = smoothingCoefficient(releaseMs, blockSampleRate);

    if (timeInfo) {
        const float position = static_cast<float>(timeInfo->ppqPos - timeInfo->barStartPos);
        if (std::isfinite(position)) fBarPosition = position;
    }
    beatsPerSecond = lastValidTempo / 60.0;

    start_scramble_block();
}

void MyVst::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    DenormalsOff denormalsOff;
    start_block();
    if (sampleFrames <= 0) return;

    float* const inL = inputs[0];
    float* const inR = inputs[1];
    float* const outL = outputs[0];
    float* const outR = outputs[1];

    for (int32_t i = 0; i < sampleFrames; ++i) {
        const float dryL = inL[i], dryR = inR[i];
        const float modSource = fModSource;

        fFilterFreq = 0.5f;
        if (modSource > 0.33 && modSource <= 0.66) fFilterFreq = LFO_filter_modulation();

        float crushedL = inL[i], crushedR = inR[i];
        bit_decimator_function(&crushedL, &crushedR);
        lfoCounter += 1;
        if (modSource > 0.66) fFilterFreq = filter_envelop_function(inL[i]);
        inL[i] = crushedL;
        inR[i] = crushedR;

        envelope = filter_sensitivity_function(fFilterFreq, fManualFreq);
        filter_block(&inL[i], &inR[i], envelope, &outL[i], &outR[i]);

        record_glitch(dryL, dryR, outL[i], outR[i]);
        float gL, gR;
        play_glitch(&gL, &gR);

        const float scrambleDry = fScrambleDry, scrambleWet = fScrambleWet;
        const double mix = fMix;
        const double wetShare = 1.0 - mix;
        const float wL = outL[i], wR = outR[i];
        if (scrambleDry == 0.0f && scrambleWet == 0.0f) {
            outL[i] = static_cast<float>(wetShare * wL + mix * dryL);
            outR[i] = static_cast<float>(wetShare * wR + mix * dryR);
        } else if (scrambleDry == 1.0f && scrambleWet == 0.0f) {
            outL[i] = static_cast<float>(wetShare * wL + mix * gL);
            outR[i] = static_cast<float>(wetShare * wR + mix * gR);
        } else if (scrambleDry == 0.0f && scrambleWet == 1.0f) {
            outL[i] = static_cast<float>(wetShare * gL + mix * dryL);
            outR[i] = static_cast<float>(wetShare * gR + mix * dryR);
        } else if (scrambleDry == 1.0f && scrambleWet == 1.0f) {
            outL[i] = gL;
            outR[i] = gR;
        }  // any other combination leaves the filter output as it is

        advance_glitch();

        const float volume = fOutputVolume;
        outL[i] = static_cast<float>(outL[i] * double(volume) * 2.0);
        outR[i] = static_cast<float>(outR[i] * double(volume) * 2.0);
        vu_matter_update(&outL[i], &outR[i]);
    }
}

// The accumulating entry: the effect runs on copies of the inputs, and its output is added to
// what the host's output buffers already hold.
void MyVst::process(float** inputs, float** outputs, int32_t sampleFrames) {
    float* in[2] = {scratch, scratch + kScratchFrames};
    float* out[2] = {scratch + 2 * kScratchFrames, scratch + 3 * kScratchFrames};
    int32_t done = 0;
    do {
        int32_t n = sampleFrames - done;
        if (n > kScratchFrames) n = kScratchFrames;
        if (n < 0) n = 0;
        if (n > 0)
            for (int c = 0; c < 2; ++c) std::memcpy(in[c], inputs[c] + done, sizeof(float) * n);
        processReplacing(in, out, n);
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < n; ++i) outputs[c][done + i] += out[c][i];
        done += n;
    } while (done < sampleFrames);
}
