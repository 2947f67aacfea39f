#include <cmath>
#include <cstdint>
#include <cstring>

#include "FloatMode.h"
#include "MyVst.h"
#include "MyVstChain.h"

namespace {

bool isPositiveNumber(double x) { return x > 0.0 && std::isfinite(x); }

// exp(ln(0.01) / samples): a value smoothed with it closes 99 % of the distance in ms.
float smoothingCoefficient(int32_t ms, double sampleRate) {
    const double samples = ms * sampleRate * 0.001;
    return samples == 0.0 ? 0.0f : static_cast<float>(std::exp(std::log(0.01) / samples));
}

// The scramble's working values for a block, named as the effect's members so that the
// scramble's steps run on them as on the effect.
struct ScrambleState {
    float* glitchBufferL;
    float* glitchBufferR;
    double barLength;
    int32_t blockDivision, sliceLength;
    int32_t glitchPos, barSamplePos, slicePos, sliceIndex;
    float* glitchWriteL;
    float* glitchWriteR;
    const float* glitchReadL;
    const float* glitchReadR;
    float fGlitchGain;
    bool glitchFadeIn, glitchFadeOut;
};

ScrambleState scrambleOf(const MyVst& fx) {
    return {fx.glitchBufferL, fx.glitchBufferR, fx.barLength,    fx.blockDivision,
            fx.sliceLength,   fx.glitchPos,     fx.barSamplePos, fx.slicePos,
            fx.sliceIndex,    fx.glitchWriteL,  fx.glitchWriteR, fx.glitchReadL,
            fx.glitchReadR,   fx.fGlitchGain,   fx.glitchFadeIn, fx.glitchFadeOut};
}

// The filter state of both channels for a block, and back.
stage::FilterState<DoublePair> filterStateOf(const MyVst& fx) {
    return {{fx.b0[0], fx.b0[1]}, {fx.b1[0], fx.b1[1]}, {fx.b2[0], fx.b2[1]},
            {fx.b3[0], fx.b3[1]}, {fx.b4[0], fx.b4[1]}};
}

void publish(stage::FilterState<DoublePair> state, MyVst& fx) {
    const DoublePair value[5] = {state.b0, state.b1, state.b2, state.b3, state.b4};
    Relaxed<float>* member[5] = {fx.b0, fx.b1, fx.b2, fx.b3, fx.b4};
    for (int n = 0; n < 5; ++n) {
        member[n][0] = static_cast<float>(value[n].left());
        member[n][1] = static_cast<float>(value[n].right());
    }
}

void publish(const ScrambleState& s, MyVst& fx) {
    fx.glitchPos = s.glitchPos;
    fx.barSamplePos = s.barSamplePos;
    fx.slicePos = s.slicePos;
    fx.sliceIndex = s.sliceIndex;
    fx.glitchWriteL = s.glitchWriteL;
    fx.glitchWriteR = s.glitchWriteR;
    fx.glitchReadL = s.glitchReadL;
    fx.glitchReadR = s.glitchReadR;
    fx.fGlitchGain = s.fGlitchGain;
    fx.glitchFadeIn = s.glitchFadeIn;
    fx.glitchFadeOut = s.glitchFadeOut;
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
    if (overlapOtherwise(inputs, outputs, sampleFrames))
        process_in_order(inputs, outputs, sampleFrames);
    else
        process_pipelined(inputs, outputs, sampleFrames);
}

// The chain frame after frame through the stage operations, each frame's samples read and
// written in the order the stages come: for buffers that overlap in unusual ways.
void MyVst::process_in_order(float** inputs, float** outputs, int32_t sampleFrames) {
    float* const inL = inputs[0];
    float* const inR = inputs[1];
    float* const outL = outputs[0];
    float* const outR = outputs[1];

    for (int32_t i = 0; i < sampleFrames; ++i) {
        const DoublePair dry = DoublePair::load(&inL[i], &inR[i]);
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

        const float scrambleDry = fScrambleDry, scrambleWet = fScrambleWet, mix = fMix;
        const DoublePair wet = DoublePair::load(&outL[i], &outR[i]);
        stage::recordGlitch(*this, dry, wet, scrambleDry, scrambleWet, mix);
        const DoublePair played = stage::playGlitch(*this);
        stage::mixed(wet, dry, played, scrambleDry, scrambleWet, mix).store(&outL[i], &outR[i]);
        stage::advanceGlitch(*this);

        const float volume = fOutputVolume;
        outL[i] = static_cast<float>(stage::amplified(double(outL[i]), volume));
        outR[i] = static_cast<float>(stage::amplified(double(outR[i]), volume));
        vu_matter_update(&outL[i], &outR[i]);
    }
}

// The chain with the working values in locals, published at the end of the block: the readouts
// show the values of the block's last frame. A frame's modulation runs a frame ahead of its
// filter and its mix a frame behind, so that the processor works on them while the filter's long
// chain of dependent roundings runs, instead of waiting for it.
void MyVst::process_pipelined(float** inputs, float** outputs, int32_t sampleFrames) {
    float* const inL = inputs[0];
    float* const inR = inputs[1];
    float* const outL = outputs[0];
    float* const outR = outputs[1];

    float modulation = fFilterFreq, smoothed = envelope, level = fEnvLevel;
    uint32_t counter = lfoCounter;
    DoublePair crushed;  // the integer forms of the last frame crushed
    stage::FilterState<DoublePair> filter = filterStateOf(*this);
    stage::FilterCoefficients k{fStageGain, fStagePole, fResFeedback};
    ScrambleState scramble = scrambleOf(*this);
    DoublePair peaks(fVuLeft, fVuRight);

    // What a frame carries from its modulation to its filter and its mix.
    struct Frame {
        DoublePair dry;
        stage::FilterCoefficients k;
    };
    constexpr int32_t kAhead = 1, kBehind = 1, kFrames = 4;  // kFrames > kAhead + kBehind
    Frame frames[kFrames];

    for (int32_t t = 0; t < sampleFrames + kAhead + kBehind; ++t) {
        if (t < sampleFrames) {
            // Modulation, crusher (written back into the inputs) and cutoff smoothing.
            Frame& f = frames[t % kFrames];
            f.dry = DoublePair::load(&inL[t], &inR[t]);
            const float modSource = fModSource;
            modulation = 0.5f;
            if (modSource > 0.33 && modSource <= 0.66)
                modulation = stage::lfoValue(counter, fBarPosition, fLfoRateMultiple, fLfoRate,
                                             fSync, fLfoEffect);
            const DoublePair crushedPair =
                stage::crushed(f.dry, stage::crusherKeep(fBitCrush), crushed);
            counter += 1;
            if (modSource > 0.66) {
                level = stage::followedLevel(level, inL[t], fEnvAttackCoef, fEnvReleaseCoef);
                modulation = stage::envelopeModulation(level, fEnvEffect, fReverseEnv);
            }
            crushedPair.store(&inL[t], &inR[t]);
            smoothed = stage::smoothedCutoff(smoothed, modulation, fManualFreq, fSensAttackCoef,
                                             fSensReleaseCoef);
            f.k = stage::filterCoefficients(smoothed, fFilterQ);
        }
        const int32_t i = t - kAhead;
        if (i >= 0 && i < sampleFrames) {
            k = frames[i % kFrames].k;
            stage::filterFrame(filter, k, fFilterType, DoublePair::load(&inL[i], &inR[i]))
                .store(&outL[i], &outR[i]);
        }
        const int32_t j = i - kBehind;
        if (j >= 0) {
            // Scramble record and playback, mix, scramble advance, output volume and meter.
            const Frame& f = frames[j % kFrames];
            const float scrambleDry = fScrambleDry, scrambleWet = fScrambleWet, mix = fMix;
            const DoublePair wet = DoublePair::load(&outL[j], &outR[j]);
            stage::recordGlitch(scramble, f.dry, wet, scrambleDry, scrambleWet, mix);
            const DoublePair played = stage::playGlitch(scramble);
            const DoublePair out =
                roundedToFloat(stage::mixed(wet, f.dry, played, scrambleDry, scrambleWet, mix));
            stage::advanceGlitch(scramble);
            const DoublePair result = roundedToFloat(stage::amplified(out, fOutputVolume));
            result.store(&outL[j], &outR[j]);
            peaks = stage::followedPeaks(peaks, result, fVuAttackCoef, fVuReleaseCoef);
        }
    }

    fFilterFreq = modulation;
    envelope = smoothed;
    fEnvLevel = level;
    lfoCounter = counter;
    crushSample = static_cast<int32_t>(crushed.right());
    publish(filter, *this);
    fStageGain = k.fStageGain;
    fStagePole = k.fStagePole;
    fResFeedback = k.fResFeedback;
    publish(scramble, *this);
    fVuLeft = static_cast<float>(peaks.left());
    fVuRight = static_cast<float>(peaks.right());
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
