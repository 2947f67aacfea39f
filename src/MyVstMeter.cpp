#include "MyVst.h"
#include "MyVstChain.h"

void MyVst::vu_matter_update(float* left, float* right) {
    const DoublePair level =
        stage::followedPeaks(DoublePair(fVuLeft, fVuRight), DoublePair::load(left, right),
                             fVuAttackCoef, fVuReleaseCoef);
    fVuLeft = static_cast<float>(level.left());
    fVuRight = static_cast<float>(level.right());
}
