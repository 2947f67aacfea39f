// A host's 4/4 transport playing at one tempo from the start of a bar, as the renderer, the
// benchmarks and the tests play. Header-only and on the interface's structures alone, so that
// programs which do not link the host library can use it too.
#pragma once

#include <cmath>
#include <cstdint>

#include "aeffectx.h"

namespace vsthost {

struct SteadyTransport {
    double sampleRate = 44100.0;
    double tempo = 120.0;     // quarter notes per minute
    int64_t startBar = 1;     // where playing starts; bar 1 is the song's start
    bool flagsStart = false;  // kVstTransportChanged on the first block, as a host that starts

    // The time information of the block that starts frame frames after playing began. Renders
    // and golden tables hold every bit of these positions: keep each expression's order.
    VstTimeInfo at(int64_t frame) const {
        const double startPpq = 4.0 * static_cast<double>(startBar - 1);
        VstTimeInfo t{};
        t.samplePos = startPpq * 60.0 * sampleRate / tempo + static_cast<double>(frame);
        t.sampleRate = sampleRate;
        t.ppqPos = startPpq + static_cast<double>(frame) * tempo / (60.0 * sampleRate);
        t.tempo = tempo;
        t.barStartPos = 4.0 * std::floor(t.ppqPos / 4.0);
        t.timeSigNumerator = 4;
        t.timeSigDenominator = 4;
        t.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                  kVstTimeSigValid | (flagsStart && frame == 0 ? kVstTransportChanged : 0);
        return t;
    }
};

}  // namespace vsthost
