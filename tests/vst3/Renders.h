// Renders of one input through the VST 2 plug-in's binary and through the VST 3 module, driven
// alike: the same rate and blocks, the same program, the same settings at the same frames, and a
// transport playing 4/4 from the song's start, or none. The VST 2 host splits its blocks where a
// setting changes and gives the time information there as the adapter carries it forward. Each
// render starts the C library's rand() afresh, which the scramble draws its slices from.
#pragma once

#include <cstdint>
#include <vector>

#include "SteadyTransport.h"
#include "Vst3TestHost.h"

namespace vst3test {

struct Stereo {
    std::vector<float> l, r;
    size_t size() const { return l.size(); }
    bool operator==(const Stereo& o) const { return l == o.l && r == o.r; }
};

// A sweep and some noise, well within full scale, different on each channel.
Stereo signal(size_t frames, unsigned seed = 1);

// A setting at a frame of the render, as the effect's value; or, with index kProgram, a program
// change to the program value, which comes before the settings of its frame; or, with index
// kBypass, the VST 3 bypass switched on (1) or off (0), which the VST 2 plug-in has not.
struct Change {
    static constexpr int32_t kProgram = -1;
    static constexpr int32_t kBypass = -2;
    int64_t frame;
    int32_t index;
    float value;
};

struct RenderSetup {
    double rate = 44100.0;
    int32_t block = 512;
    int32_t program = -1;  // selected before the first frame; -1: the effect's first
    bool transport = true;
    double tempo = 120.0;
    std::vector<Change> changes;  // in the order of their frames
};

Stereo renderVst2(const Stereo& in, const RenderSetup& setup);
// Through a started plug-in; changes reach it as points of its blocks' queues.
Stereo renderVst3(Plugin& plugin, const Stereo& in, const RenderSetup& setup);

// The frames of in from frame from, processed into the same frames of out.
Plugin::Block blockOf(const Stereo& in, Stereo& out, int64_t from, int32_t frames);
// The context of the block at frame of the steady transport, playing: its positions in samples
// and in quarter notes, its bar's, its rate and tempo, in 4/4.
ProcessContext contextAt(const vsthost::SteadyTransport& steady, int64_t frame);

// The bits of two renders differ at this many frames.
size_t framesThatDiffer(const Stereo& a, const Stereo& b);

}  // namespace vst3test
