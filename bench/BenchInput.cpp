#include "BenchInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bench {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kBars = 4;
constexpr int32_t kBeatFrames = static_cast<int32_t>(kSampleRate * 60.0 / kTempo);

// One chord per bar (A minor, F, C, G): the bass note first, then the pad's three notes, in Hz.
const double kChords[kBars][4] = {
    {110.00, 220.00, 261.63, 329.63},
    {87.31, 174.61, 220.00, 261.63},
    {130.81, 261.63, 329.63, 392.00},
    {98.00, 196.00, 246.94, 293.66},
};

// Equal-power-ish placement of the pad's notes, left gain then right gain.
const float kPadPan[3][2] = {{0.9f, 0.5f}, {0.7f, 0.7f}, {0.5f, 0.9f}};

// A repeatable white noise in -1..1.
class Noise {
public:
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    uint32_t state = 12345u;
};

}  // namespace

Music makeMusic(float peak) {
    const size_t length = static_cast<size_t>(kBars) * 4 * kBeatFrames;
    const size_t frames = (length + kBlockFrames - 1) / kBlockFrames * kBlockFrames;
    Music music;
    music.left.resize(frames);
    music.right.resize(frames);

    Noise noise;
    double padPhase[3][2] = {}, bassPhase = 0.0, kickPhase = 0.0;
    float padTone[2] = {};  // one-pole low-pass state that rounds the pad's saw waves
    for (size_t i = 0; i < frames; ++i) {
        const size_t beat = i / kBeatFrames, inBeat = i % kBeatFrames;
        const double* chord = kChords[(beat / 4) % kBars];
        const double t = static_cast<double>(inBeat) / kSampleRate;
        const size_t inEighth = inBeat % (kBeatFrames / 2);

        // Pad: slightly detuned naive saws, one per channel, swelling within each bar.
        float pad[2] = {};
        for (int n = 0; n < 3; ++n)
            for (int c = 0; c < 2; ++c) {
                const double detune = c == 0 ? 0.998 : 1.002;
                padPhase[n][c] += chord[n + 1] * detune / kSampleRate;
                padPhase[n][c] -= std::floor(padPhase[n][c]);
                pad[c] += kPadPan[n][c] * static_cast<float>(2.0 * padPhase[n][c] - 1.0);
            }
        const float swell = 0.5f + 0.5f * static_cast<float>((i % (4 * kBeatFrames))) /
                                       static_cast<float>(4 * kBeatFrames);
        for (int c = 0; c < 2; ++c) padTone[c] += 0.15f * (pad[c] - padTone[c]);

        // Bass: a sine plucked on every beat; kick: a falling sine on beats one and three.
        bassPhase += kTwoPi * chord[0] / kSampleRate;
        const float bass = static_cast<float>(std::sin(bassPhase) * std::exp(-t * 6.0));
        float kick = 0.0f;
        if (beat % 2 == 0) {
            kickPhase += kTwoPi * (50.0 + 120.0 * std::exp(-t * 40.0)) / kSampleRate;
            kick = static_cast<float>(std::sin(kickPhase) * std::exp(-t * 12.0));
        } else {
            kickPhase = 0.0;
        }
        // Hi-hat: noise bursts on every eighth note, louder off the beat.
        const float hatLevel = inBeat < kBeatFrames / 2 ? 0.15f : 0.3f;
        const float hat =
            hatLevel * noise.next() * static_cast<float>(std::exp(-double(inEighth) / 1300.0));

        const float mono = 0.6f * bass + 0.8f * kick;
        music.left[i] = mono + 0.25f * swell * padTone[0] + 0.8f * hat;
        music.right[i] = mono + 0.25f * swell * padTone[1] + 0.6f * hat;
    }

    float largest = 0.0f;
    for (size_t i = 0; i < frames; ++i)
        largest = std::max({largest, std::fabs(music.left[i]), std::fabs(music.right[i])});
    const float scale = largest > 0.0f ? peak / largest : 0.0f;
    for (size_t i = 0; i < frames; ++i) {
        music.left[i] *= scale;
        music.right[i] *= scale;
    }
    return music;
}

Music makeSilence() {
    Music music;
    music.left.assign(kBlockFrames, 0.0f);
    music.right.assign(kBlockFrames, 0.0f);
    return music;
}

void BlockFeed::next() {
    std::memcpy(in[0], music_->left.data() + pos_, sizeof in[0]);
    std::memcpy(in[1], music_->right.data() + pos_, sizeof in[1]);
    pos_ += kBlockFrames;
    if (pos_ >= music_->frames()) pos_ = 0;
}

}  // namespace bench
