#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "FloatMode.h"
#include "MyVst.h"
#include "MyVstChain.h"
#include "MyVstSamples.h"

namespace {

bool isPositiveNumber(double x) { return x > 0.0 && std::isfinite(x); }

// exp(ln(0.01) / samples): a value smoothed with it closes 99 % of the distance in ms.
float smoothingCoefficient(int32_t ms, double sampleRate) {
    const double samples = ms * sampleRate * 0.001;
    return samples == 0.0 ? 0.0f : static_cast<float>(std::exp(std::log(0.01) / samples));
}

// True when the host's buffers overlap other than as an output over its own channel's input or
// one input for both channels: then a frame may read what another frame or channel wrote.
bool overlapOtherwise(float* const* inputs, float* const* outputs, int32_t frames) {
    const uintptr_t buffer[4] = {
        reinterpret_cast<uintptr_t>(inputs[0]), reinterpret_cast<uintptr_t>(inputs[1]),
        reinterpret_cast<uintptr_t>(outputs[0]), reinterpret_cast<uintptr_t>(outputs[1])};
    const uintptr_t size = sizeof(float) * static_cast<uintptr_t>(frames);
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            if (buffer[a] >= buffer[b] + size || buffer[b] >= buffer[a] + size) continue;
            const bool mayCoincide = (a == 0 && b == 1) || (a == 0 && b == 2) || (a == 1 && b == 3);
            if (!(mayCoincide && buffer[a] == buffer[b])) return true;
        }
    return false;
}

}  // namespace

// Once per block: the host's transport, the smoothing coefficients and the scramble's block
// start. Without usable time information the last valid rate and tempo stand in.
void MyVst::start_block() {
    lfo.fPrevBarPosition = lfo.fBarPosition;
    const VstTimeInfo* time = getTimeInfo(0xFFFF);

    if (time && isPositiveNumber(time->sampleRate)) lastValidRate = time->sampleRate;
    if (time && isPositiveNumber(time->tempo)) lastValidTempo = time->tempo;
    if (lastValidRate > 0.0)
        blockSampleRate = lastValidRate;
    else
        blockSampleRate = isPositiveNumber(sampleRate) ? sampleRate : 44100.0;

    chain::Smoothing s = smoothing;
    s.fSensAttackCoef = smoothingCoefficient(attackMs, blockSampleRate);
    s.fSensReleaseCoef = smoothingCoefficient(releaseMs, blockSampleRate);
    s.fEnvAttackCoef = smoothingCoefficient(attackMs, blockSampleRate);
    s.fEnvReleaseCoef = smoothingCoefficient(releaseMs, blockSampleRate);
    smoothing = s;

    if (time) {
        const float position = static_cast<float>(time->ppqPos - time->barStartPos);
        if (std::isfinite(position)) lfo.fBarPosition = position;
    }
    beatsPerSecond = lastValidTempo / 60.0;

    start_scramble_block();
}

void MyVst::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    DenormalsOff denormalsOff;
    start_block();
    if (sampleFrames > 0) run_block(inputs, outputs, sampleFrames);
}

// The accumulating entry: one block start, then the chain on copies of the inputs, a chunk at a
// time, its output added to what the host's output buffers already hold.
void MyVst::process(float** inputs, float** outputs, int32_t sampleFrames) {
    DenormalsOff denormalsOff;
    start_block();
    float* in[2] = {scratch, scratch + kScratchFrames};
    float* out[2] = {scratch + 2 * kScratchFrames, scratch + 3 * kScratchFrames};
    for (int32_t done = 0; done < sampleFrames;) {
        const int32_t n = std::min(kScratchFrames, sampleFrames - done);
        for (int c = 0; c < 2; ++c) std::memcpy(in[c], inputs[c] + done, sizeof(float) * n);
        run_block(in, out, n);
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < n; ++i) outputs[c][done + i] += out[c][i];
        done += n;
    }
}

void MyVst::run_block(float* const* inputs, float* const* outputs, int32_t sampleFrames) {
    const bool inOrder =
        frameLoop == FrameLoop::inOrder ||
        (frameLoop == FrameLoop::byBuffers && overlapOtherwise(inputs, outputs, sampleFrames));
    if (inOrder)
        run_frames<stage::ChannelSamples, 0, 0>(inputs, outputs, sampleFrames);
    else
        run_frames<stage::PairedSamples, 1, 1>(inputs, outputs, sampleFrames);
}

// The chain, frame by frame, on the block's copies of the stages' state; the readouts show the
// values of the block's last frame. A frame passes through three steps: modulation (with the
// crusher and the cutoff smoothing), filter, and the rest (scramble, mix, volume, meter). The
// steps of a frame always run in that order; kAhead and kBehind let a frame's modulation run that
// many frames before its filter, and its rest that many after, so that the processor works on
// them while the filter's long chain of dependent roundings runs instead of waiting for it.
template <class Samples, int kAhead, int kBehind>
void MyVst::run_frames(float* const* inputs, float* const* outputs, int32_t sampleFrames) {
    float* const inL = inputs[0];
    float* const inR = inputs[1];
    float* const outL = outputs[0];
    float* const outR = outputs[1];

    chain::Lfo l = lfo;
    chain::Smoothing sm = smoothing;
    chain::Filter f = filter;
    chain::Scramble sc = scramble;
    chain::Meter m = meter;

    // What a frame carries from its modulation to its filter and the rest.
    struct Frame {
        DoublePair dry;
        stage::FilterCoefficients k;
    };
    constexpr uint32_t kRing = kAhead + kBehind == 0 ? 1 : 4;  // a power of two above both
    static_assert(kAhead + kBehind < static_cast<int>(kRing),
                  "the ring holds every frame in flight");
    Frame frames[kRing];
    stage::CrusherMask crusherKeep(fBitCrush);

    for (int32_t t = 0; t < sampleFrames + kAhead + kBehind; ++t) {
        if (t < sampleFrames) {
            Frame& frame = frames[uint32_t(t) % kRing];
            frame.dry = DoublePair::load(&inL[t], &inR[t]);
            const float modSource = fModSource;
            float modulation = 0.5f;
            if (modSource > 0.33 && modSource <= 0.66)
                modulation = stage::lfoValue(l, fLfoRateMultiple, fLfoRate, fSync, fLfoEffect);
            const DoublePair crushed = stage::crushed(frame.dry, crusherKeep(fBitCrush));
            l.lfoCounter += 1;
            if (modSource > 0.66) {
                sm.fEnvLevel = stage::followedLevel(sm.fEnvLevel, inL[t], sm.fEnvAttackCoef,
                                                    sm.fEnvReleaseCoef);
                modulation = stage::envelopeModulation(sm.fEnvLevel, fEnvEffect, fReverseEnv);
            }
            crushed.store(&inL[t], &inR[t]);
            sm.fFilterFreq = modulation;
            sm.envelope = stage::smoothedCutoff(sm.envelope, modulation, fManualFreq,
                                                sm.fSensAttackCoef, sm.fSensReleaseCoef);
            frame.k = stage::filterCoefficients(sm.envelope, fFilterQ);
        }
        const int32_t i = t - kAhead;
        if (i >= 0 && i < sampleFrames)
            Samples::filter(f, frames[uint32_t(i) % kRing].k, fFilterType, &inL[i], &inR[i],
                            &outL[i], &outR[i]);
        const int32_t j = i - kBehind;
        if (j >= 0) {
            const DoublePair dry = frames[uint32_t(j) % kRing].dry;
            const float scrambleDry = fScrambleDry, scrambleWet = fScrambleWet, mix = fMix;
            const DoublePair wet = DoublePair::load(&outL[j], &outR[j]);
            stage::recordGlitch(sc, dry, wet, scrambleDry, scrambleWet, mix);
            const DoublePair played = stage::playGlitch<DoublePair>(sc);
            const DoublePair mixed = stage::mixed(wet, dry, played, scrambleDry, scrambleWet, mix);
            stage::advanceGlitch(sc);
            const float volume = fOutputVolume;
            stage::followPeaks(m, Samples::amplify(mixed, volume, &outL[j], &outR[j]));
            // What can be a NaN among the values the output is made of; the filter and the
            // scramble buffer give only numbers.
            const bool settingNaN = std::isnan(mix) || std::isnan(volume);
            nanAsOnX86(&outL[j], settingNaN || std::isnan(dry.left()));
            nanAsOnX86(&outR[j], settingNaN || std::isnan(dry.right()));
        }
    }

    lfo = l;
    smoothing = sm;
    filter = f;
    scramble = sc;
    meter = m;
}
