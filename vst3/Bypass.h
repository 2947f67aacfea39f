// The processor's bypass: a linear crossfade between the effect's output and the input, over
// kFadeSeconds, frame by frame. Fully bypassed the output is the input, bit for bit; not bypassed
// it is the effect's, untouched.
#pragma once

#include <cstdint>

namespace vst3plugin {

class Bypass {
public:
    static constexpr double kFadeSeconds = 0.01;

    // The fade's length at the rate; a switch at that moment is complete at once.
    void setup(double sampleRate);
    // Complete at once, as at an activation.
    void settle() { position_ = engaged_ ? fade_ : 0; }
    void set(bool engaged) { engaged_ = engaged; }
    bool engaged() const { return engaged_; }
    // Whether the output is the effect's alone and stays so.
    bool quiet() const { return !engaged_ && position_ == 0; }

    // Frames from to to of the effect's output, faded towards or away from the dry input.
    void mix(float* const out[2], const float* const dry[2], int32_t from, int32_t to);

private:
    bool engaged_ = false;
    int32_t fade_ = 441;    // frames
    int32_t position_ = 0;  // 0 the effect's output, fade_ the input
};

}  // namespace vst3plugin
