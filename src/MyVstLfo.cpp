#include "MyVst.h"
#include "MyVstChain.h"

float MyVst::LFO_filter_modulation() {
    return stage::lfoValue(lfoCounter, fBarPosition, fLfoRateMultiple, fLfoRate, fSync, fLfoEffect);
}
