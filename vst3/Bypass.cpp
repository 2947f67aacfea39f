#include "Bypass.h"

#include <algorithm>
#include <cmath>

namespace vst3plugin {

void Bypass::setup(double sampleRate) {
    const double frames = std::round(sampleRate * kFadeSeconds);
    fade_ = frames >= 1.0 ? static_cast<int32_t>(std::min(frames, 1.0e6)) : 1;
    settle();
}

void Bypass::mix(float* const out[2], const float* const dry[2], int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
        if (engaged_ && position_ < fade_) ++position_;
        if (!engaged_ && position_ > 0) --position_;
        if (position_ == 0) continue;
        if (position_ == fade_) {
            for (int c = 0; c < 2; ++c) out[c][i] = dry[c][i];
            continue;
        }
        const double g = static_cast<double>(position_) / fade_;
        for (int c = 0; c < 2; ++c)
            out[c][i] = static_cast<float>((1.0 - g) * out[c][i] + g * dry[c][i]);
    }
}

}  // namespace vst3plugin
