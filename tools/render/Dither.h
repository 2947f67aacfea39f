// Rounding the plug-in's float samples to a fixed-point file's grid ourselves, so that dither,
// rounding and clipping are exact and the same in every format: libsndfile is handed integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace render {

// The bits of a fixed-point sample format (PCM, ALAC); 0 for floating point and for the
// encodings libsndfile quantises itself (companded, ADPCM, lossy).
int fixedPointBits(int format);

// Up to this many bits a file's step lies above the float's own resolution and is dithered; a
// 32-bit step (-187 dBFS) lies below the 24 bits a float carries, so it is only rounded.
constexpr int kMostDitheredBits = 24;

// Rounds samples (full scale 1.0) to the nearest of 2^(bits-1) steps per unit, ties to even,
// after adding TPDF dither of +-1 step when asked, and clips them to the format's range. The
// dither comes from a generator with a fixed seed: the same samples give the same file.
class Quantiser {
public:
    Quantiser(int bits, bool dither);

    // Writes each sample as libsndfile's int takes it: the step count shifted to the top bits.
    // Not-a-number becomes 0.
    void quantise(const float* samples, int32_t* out, size_t count);

    bool dithers() const { return dither_; }
    int64_t clipped() const { return clipped_; }  // samples held at the range's ends so far

private:
    double uniform();  // [0, 1)

    double scale_, lowest_, highest_;
    int64_t shift_;
    bool dither_;
    uint64_t state_;
    int64_t clipped_ = 0;
};

}  // namespace render
