// An input file heard at another sample rate: libsamplerate's best converter between the file
// and the render, time-aligned, giving the file's length at the new rate (its frames times the
// ratio, rounded).
#pragma once

#include <samplerate.h>

#include <cstdint>
#include <vector>

namespace render {

class InputFile;

class Resampler {
public:
    // Throws Failure(kExitUsage) when the rates are further apart than the converter goes.
    Resampler(InputFile& input, int rate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // The file's length at the new rate, by its header.
    int64_t frames() const;

    // As InputFile::read: up to frames interleaved frames, fewer only at the end.
    int64_t read(float* interleaved, int64_t frames);

private:
    int64_t length() const;  // by the frames read so far: final once the input has ended

    InputFile& input_;
    double ratio_;
    SRC_STATE* state_ = nullptr;
    std::vector<float> buffer_;  // read from the file, not yet converted
    int64_t buffered_ = 0, used_ = 0;
    int64_t consumed_ = 0, produced_ = 0;
    bool inputEnded_ = false, drained_ = false;
};

}  // namespace render
