/*
 * Turns an input file into frames at another rate, pulled by the caller in pieces of whatever size
 * it asks for. A fixed buffer is refilled from the file only when libsamplerate has used it up,
 * while counts of frames consumed and produced are kept across calls. Once the input has ended,
 * those counts hold the total to the rounded length, by cutting off surplus frames or adding
 * silence.
 */
#include "Resample.h"

#include <algorithm>
#include <cmath>

#include "AudioFile.h"
#include "Failure.h"

namespace render {

namespace {

constexpr int64_t kChunkFrames = 4096;  // read from the file at a time
constexpr double kMostRatio = 256.0;    // libsamplerate's limit either way

}  // namespace

Resampler::Resampler(InputFile& input, int rate)
    : input_(input), ratio_(static_cast<double>(rate) / input.rate()) {
    if (ratio_ > kMostRatio || ratio_ < 1.0 / kMostRatio)
        throw Failure(kExitUsage, "--rate " + std::to_string(rate) + ": the input's " +
                                      std::to_string(input.rate()) +
                                      " Hz cannot be converted to it (at most 256 times up or "
                                      "down) (see --help)");
    int error = 0;
    state_ = src_new(SRC_SINC_BEST_QUALITY, input.channels(), &error);
    if (!state_) throw Failure(kExitInternal, std::string("libsamplerate: ") + src_strerror(error));
    buffer_.resize(static_cast<size_t>(kChunkFrames) * input.channels());
}

Resampler::~Resampler() { src_delete(state_); }

int64_t Resampler::frames() const {
    // A negative frame count in the header counts as 0. At 44100 to 48000 Hz, 4096 frames give
    // 4458.23, so 4458.
    return std::llround(static_cast<double>(std::max<int64_t>(input_.frames(), 0)) * ratio_);
}

int64_t Resampler::length() const { return std::llround(static_cast<double>(consumed_) * ratio_); }

int64_t Resampler::read(float* interleaved, int64_t frames) {
    const int channels = input_.channels();
    int64_t got = 0;
    while (got < frames && !drained_) {
        // The converter may use only part of the buffer in one pass; refilling earlier would lose
        // the rest.
        if (used_ == buffered_ && !inputEnded_) {
            buffered_ = input_.read(buffer_.data(), kChunkFrames);
            used_ = 0;
            consumed_ += buffered_;
            // A short read marks the end, so a file of exactly 8192 frames takes a third read, of
            // 0 frames.
            inputEnded_ = buffered_ < kChunkFrames;
        }
        // Once the input has ended, no more than its length at the new rate.
        const int64_t room =
            inputEnded_ ? std::min(frames - got, length() - produced_) : frames - got;
        if (room <= 0) {
            drained_ = true;
            break;
        }
        SRC_DATA data{};
        data.data_in = buffer_.data() + used_ * channels;
        data.input_frames = static_cast<long>(buffered_ - used_);
        data.data_out = interleaved + got * channels;
        data.output_frames = static_cast<long>(room);
        data.end_of_input = inputEnded_ ? 1 : 0;
        data.src_ratio = ratio_;
        if (const int error = src_process(state_, &data))
            throw Failure(kExitInternal, std::string("libsamplerate: ") + src_strerror(error));
        used_ += data.input_frames_used;
        got += data.output_frames_gen;
        produced_ += data.output_frames_gen;
        // With no input left and nothing given out, another pass would loop forever.
        if (inputEnded_ && used_ == buffered_ && data.output_frames_gen == 0) drained_ = true;
    }
    // A converter that gave a little less than the length: silence makes it up.
    if (drained_) {
        // Also limited to this call's space; later calls come back here for the rest.
        const int64_t missing = std::min(frames - got, length() - produced_);
        if (missing > 0) {
            std::fill_n(interleaved + got * channels, missing * channels, 0.0f);
            got += missing;
            produced_ += missing;
        }
    }
    return got;
}

}  // namespace render
