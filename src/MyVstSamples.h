// How the two steps of a frame that read what they write meet the host's buffers: the filter
// (input to output) and the output volume (output to output). Every other read of a frame takes
// the left sample and then the right one, and every other write stores them in that order.
#pragma once

#include "FloatMode.h"
#include "MyVstChain.h"
#include "MyVstState.h"

namespace stage {

// Both channels at once, in registers: right for buffers that are separate, where an output lies
// over its own channel's input, or where both inputs are one.
struct PairedSamples {
    static void filter(chain::Filter& state, const FilterCoefficients& k, float type, float* inL,
                       float* inR, float* outL, float* outR) {
        filterFrame(state, k, type, DoublePair::load(inL, inR), BothChannels<DoublePair>{})
            .store(outL, outR);
    }
    static DoublePair amplify(DoublePair mix, float volume, float* outL, float* outR) {
        const DoublePair out = roundedToFloat(amplified(roundedToFloat(mix), volume));
        out.store(outL, outR);
        return out;
    }
};

// A channel at a time, every sample read and written at its place in the chain's order, so that
// where the buffers overlap in other ways a step reads what the steps before it wrote.
struct ChannelSamples {
    static void filter(chain::Filter& state, const FilterCoefficients& k, float type, float* inL,
                       float* inR, float* outL, float* outR) {
        *outL = static_cast<float>(filterFrame(state, k, type, double(*inL), OneChannel{0}));
        *outR = static_cast<float>(filterFrame(state, k, type, double(*inR), OneChannel{1}));
    }
    static DoublePair amplify(DoublePair mix, float volume, float* outL, float* outR) {
        mix.store(outL, outR);
        *outL = static_cast<float>(amplified(double(*outL), volume));
        *outR = static_cast<float>(amplified(double(*outR), volume));
        return DoublePair::load(outL, outR);
    }
};

}  // namespace stage
