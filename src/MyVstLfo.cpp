#include <cmath>

#include "MyVst.h"
#include "SaturatingCast.h"

// A sine around 0.5 whose phase comes afresh from the frame counter (free-running) or from the
// position in the bar (synchronised). 3.14 and the fixed 44100 are what the rates are tuned to.
float MyVst::LFO_filter_modulation() {
    const float multiple = fLfoRateMultiple;
    unsigned m = 1;
    if (multiple > 0.33 && multiple < 0.66)
        m = 10;
    else if (multiple > 0.66)
        m = 100;

    const float rate = fLfoRate;
    double phase;
    if (fSync == 1.0f) {
        const unsigned steps = truncToUnsigned(double(rate) * 8.0f);
        phase = ((((m * 44100u) * double(fBarPosition)) * steps) * 0.5 * 3.14) / 44100.0;
    } else {
        const uint32_t n = 2u * m * lfoCounter;  // wraps modulo 2^32
        phase = ((n * 3.14) * rate) / 44100.0;
    }
    return static_cast<float>(std::sin(phase) * fLfoEffect / 2.0 + 0.5);
}
