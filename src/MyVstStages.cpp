// The stages on the effect's own state, one frame per call. The chain runs the same stage
// functions on a block's copy of the state (MyVstProcess.cpp).
#include "MyVst.h"
#include "MyVstChain.h"

float MyVst::LFO_filter_modulation() {
    return stage::lfoValue(lfo, fLfoRateMultiple, fLfoRate, fSync, fLfoEffect);
}

// Scales each sample to a signed integer of about 16 bits, clears its low bits and scales back.
void MyVst::bit_decimator_function(float* left, float* right) {
    stage::crushed(DoublePair::load(left, right), stage::crusherKeep(fBitCrush)).store(left, right);
}

// The envelope follower on the left input, mapped by the depth and the reverse switch to the
// modulation value.
float MyVst::filter_envelop_function(float x) {
    chain::Smoothing s = smoothing;
    s.fEnvLevel = stage::followedLevel(s.fEnvLevel, x, s.fEnvAttackCoef, s.fEnvReleaseCoef);
    s.fFilterFreq = stage::envelopeModulation(s.fEnvLevel, fEnvEffect, fReverseEnv);
    smoothing = s;
    return s.fFilterFreq;
}

float MyVst::filter_sensitivity_function(float mod, float manual) {
    chain::Smoothing s = smoothing;
    s.envelope =
        stage::smoothedCutoff(s.envelope, mod, manual, s.fSensAttackCoef, s.fSensReleaseCoef);
    smoothing = s;
    return s.envelope;
}

// One frame through the filter, a channel at a time: the left input is read before anything is
// written, and the right input after the left output is written.
void MyVst::filter_block(float* inL, float* inR, float cutoff, float* outL, float* outR) {
    const stage::FilterCoefficients k = stage::filterCoefficients(cutoff, fFilterQ);
    const float type = fFilterType;
    chain::Filter f = filter;
    *outL = static_cast<float>(stage::filterFrame(f, k, type, double(*inL), stage::OneChannel{0}));
    *outR = static_cast<float>(stage::filterFrame(f, k, type, double(*inR), stage::OneChannel{1}));
    filter = f;
}

void MyVst::update_glitch_buffers() { stage::updateGlitchBuffers(scramble); }

void MyVst::vu_matter_update(float* left, float* right) {
    chain::Meter m = meter;
    stage::followPeaks(m, DoublePair::load(left, right));
    meter = m;
}
