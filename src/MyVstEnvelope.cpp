#include <cmath>

#include "MyVst.h"

// The envelope follower on the left input, mapped by the depth and the reverse switch to the
// modulation value. The limits also catch NaN, so the level restarts from 0 rather than staying
// not-a-number for ever.
float MyVst::filter_envelop_function(float x) {
    const float a = std::fabs(x);
    float level = fEnvLevel;
    if (a > level)
        level = static_cast<float>((double(level) - a) * fEnvAttackCoef + a);
    else if (a < level)
        level = static_cast<float>((double(level) - a) * fEnvReleaseCoef + a);
    if (level >= 1.0)
        level = 1.0f;
    else if (!(level > 0.0))
        level = 0.0f;
    fEnvLevel = level;

    float mod;
    if (fReverseEnv == 0.0f)
        mod = static_cast<float>(double(fEnvEffect) * level);
    else
        mod = static_cast<float>(fEnvEffect * (0.5 - level));
    if (mod >= 1.0)
        mod = 1.0f;
    else if (!(mod > 0.000001))
        mod = 0.0f;
    fFilterFreq = mod;
    return mod;
}

// Moves the smoothed cutoff towards manual + (mod - 0.5), rising with the attack coefficient and
// falling with the release one. A target that is not a number counts as 0.
float MyVst::filter_sensitivity_function(float mod, float manual) {
    float target = static_cast<float>((double(mod) - 0.5) + manual);
    if (target >= 1.0)
        target = 1.0f;
    else if (!(target >= 0.000001))
        target = 0.0f;

    float smoothed = envelope;
    if (target > smoothed)
        smoothed = static_cast<float>((double(smoothed) - target) * fSensAttackCoef + target);
    else
        smoothed = static_cast<float>((double(smoothed) - target) * fSensReleaseCoef + target);
    if (smoothed >= 1.0)
        smoothed = 1.0f;
    else if (!(smoothed > 0.000001))
        smoothed = 0.0f;
    envelope = smoothed;
    return smoothed;
}
