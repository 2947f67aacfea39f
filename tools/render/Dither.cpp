#include "Dither.h"

#include <sndfile.h>

#include <cmath>

namespace render {

namespace {

// Any fixed value will do; it only has to be the same on every run.
constexpr uint64_t kSeed = 0x9E3779B97F4A7C15ull;

}  // namespace

int fixedPointBits(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_ALAC_16: return 16;
        case SF_FORMAT_ALAC_20: return 20;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_ALAC_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_ALAC_32: return 32;
        default: return 0;
    }
}

Quantiser::Quantiser(int bits, bool dither)
    : scale_(std::ldexp(1.0, bits - 1)),
      lowest_(-scale_),
      highest_(scale_ - 1.0),
      shift_(int64_t{1} << (32 - bits)),
      dither_(dither && bits <= kMostDitheredBits),
      state_(kSeed) {}

double Quantiser::uniform() {
    // xorshift64*: fast, and good enough to decorrelate one step of noise.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<double>((state_ * 0x2545F4914F6CDD1Dull) >> 11) * 0x1p-53;
}

void Quantiser::quantise(const float* samples, int32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The difference of two uniform values: triangular over (-1, 1) step.
        const double dither = dither_ ? uniform() - uniform() : 0.0;
        double steps = std::nearbyint(static_cast<double>(samples[i]) * scale_ + dither);
        if (std::isnan(steps)) {
            steps = 0.0;
        } else if (steps > highest_) {
            steps = highest_;
            ++clipped_;
        } else if (steps < lowest_) {
            steps = lowest_;
            ++clipped_;
        }
        out[i] = static_cast<int32_t>(static_cast<int64_t>(steps) * shift_);
    }
}

}  // namespace render
