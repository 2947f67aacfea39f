// What the benchmarks play: a deterministic, music-like stereo signal, a 4/4 transport at a fixed
// tempo, and the host's block buffers fed from the signal block by block.
#pragma once

#include <cstdint>
#include <vector>

#include "SteadyTransport.h"
#include "aeffectx.h"

namespace bench {

constexpr double kSampleRate = 44100.0;
constexpr double kTempo = 120.0;
constexpr int32_t kBlockFrames = 512;
constexpr double kNsPerRealFrame = 1e9 / kSampleRate;  // a frame's share of real time

// A stereo recording that loops; its length is a whole number of blocks.
struct Music {
    std::vector<float> left, right;
    size_t frames() const { return left.size(); }
};

// Four bars of a chord pad, plucked bass, kick and noise hi-hats, scaled to the given peak.
Music makeMusic(float peak);
// One block of digital silence.
Music makeSilence();

// The host's clock: a playing 4/4 transport that moves on by one block per call.
class Transport {
public:
    void describe(VstTimeInfo* info) const {
        *info = vsthost::SteadyTransport{kSampleRate, kTempo}.at(frame_);
    }
    void advance() { frame_ += kBlockFrames; }

private:
    int64_t frame_ = 0;
};

// The host's buffers for one block. The plug-in may write into its inputs, so every block is
// copied afresh from the music.
class BlockFeed {
public:
    explicit BlockFeed(const Music& music) : music_(&music) {}
    void play(const Music& music) {
        music_ = &music;
        pos_ = 0;
    }
    void next();  // copies the next block of the music into the inputs

    float in[2][kBlockFrames] = {};
    float out[2][kBlockFrames] = {};
    float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};

private:
    const Music* music_;
    size_t pos_ = 0;
};

}  // namespace bench
