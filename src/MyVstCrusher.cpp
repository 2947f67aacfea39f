#include <initializer_list>

#include "MyVst.h"
#include "SaturatingCast.h"

// Scales each sample to a signed integer of about 16 bits, clears its low bits and scales back.
// Input without an integer form saturates (NaN becomes 0), so nothing unbounded reaches the filter.
void MyVst::bit_decimator_function(float* left, float* right) {
    // Settings outside 0..1 keep the shift within what an int32 can be shifted by.
    int32_t bits = truncToInt(double(fBitCrush) * 16.0f);
    if (bits < -15) bits = -15;
    if (bits > 16) bits = 16;
    const int32_t shift = 16 - bits;
    const int32_t keep = static_cast<int32_t>(~0u << shift);  // clears the low bits of q

    for (float* sample : {left, right}) {
        crushSample = truncToInt((double(*sample) * 65535.0f) / 2.0) & keep;
        *sample = static_cast<float>((double(crushSample) + crushSample) / 65535.0);
    }
}
