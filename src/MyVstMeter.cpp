#include <cmath>

#include "MyVst.h"

namespace {

// A peak level: fast rise, slow fall. A level that is not finite would stay so; it restarts at 0.
float follow(float level, float sample, float attack, float release) {
    const float a = std::fabs(sample);
    const float next = static_cast<float>((double(level) - a) * (a > level ? attack : release) + a);
    return std::isfinite(next) ? next : 0.0f;
}

}  // namespace

void MyVst::vu_matter_update(float* left, float* right) {
    fVuLeft = follow(fVuLeft, *left, fVuAttackCoef, fVuReleaseCoef);
    fVuRight = follow(fVuRight, *right, fVuAttackCoef, fVuReleaseCoef);
}
