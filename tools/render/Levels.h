// What a render's output reached: its peak and the samples at or past full scale, for the
// summary line, and the warning when a fixed-point file had to clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace render {

struct Levels {
    double peak = 0.0;      // the largest magnitude the plug-in gave; 1 is full scale
    int64_t fullScale = 0;  // samples of magnitude 1 or more
    int64_t clipped = 0;    // samples a fixed-point file could not hold and clipped
    int bits = 0;           // of a fixed-point file; 0 for float and the others

    void measure(const float* samples, size_t count);
    void add(const Levels& other);  // peak and count of several files as one
};

// "-6.02 dBFS", "+1.50 dBFS", "-inf dBFS".
std::string decibelsText(double peak);

// "peak -6.02 dBFS, 0 samples at or beyond full scale", for the summary lines.
std::string levelsText(const Levels& levels);

// One line on standard error when the file had to clip, quiet or not.
void warnOfClipping(const std::string& path, const Levels& levels);

}  // namespace render
