#include "MyVst.h"
#include "MyVstChain.h"

// The envelope follower on the left input, mapped by the depth and the reverse switch to the
// modulation value.
float MyVst::filter_envelop_function(float x) {
    fEnvLevel = stage::followedLevel(fEnvLevel, x, fEnvAttackCoef, fEnvReleaseCoef);
    fFilterFreq = stage::envelopeModulation(fEnvLevel, fEnvEffect, fReverseEnv);
    return fFilterFreq;
}

float MyVst::filter_sensitivity_function(float mod, float manual) {
    envelope = stage::smoothedCutoff(envelope, mod, manual, fSensAttackCoef, fSensReleaseCoef);
    return envelope;
}
