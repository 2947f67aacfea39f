#include "MyVst.h"
#include "MyVstChain.h"

// Scales each sample to a signed integer of about 16 bits, clears its low bits and scales back.
void MyVst::bit_decimator_function(float* left, float* right) {
    DoublePair q;
    stage::crushed(DoublePair::load(left, right), stage::crusherKeep(fBitCrush), q)
        .store(left, right);
    crushSample = static_cast<int32_t>(q.right());
}
