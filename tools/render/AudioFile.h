// Audio files through libsndfile. Integer PCM is read and written at its exact scale (n / 2^(b-1)),
// so that a sample read and written again undithered at the same depth comes back unchanged.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "Dither.h"
#include "Levels.h"

namespace render {

class InputFile {
public:
    // Throws Failure(kExitInput) naming the path: missing, unreadable, not audio it can read.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const SF_INFO& info() const { return info_; }
    int channels() const { return info_.channels; }
    int rate() const { return info_.samplerate; }
    int64_t frames() const { return info_.frames; }

    // Up to frames interleaved frames; fewer only at the end. Throws Failure on a read error.
    int64_t read(float* interleaved, int64_t frames);

private:
    std::string path_;
    SF_INFO info_{};
    int fd_ = -1;
    SNDFILE* file_ = nullptr;
    float scale_ = 1.0f;
};

// The format of the output: --format NAME, else OUTPUT's extension, else the input's format;
// --bits B, else the input's sample format where the output format allows it. Throws
// Failure(kExitUsage) naming the word that cannot be written.
SF_INFO outputFormat(const std::string& outputPath, const SF_INFO& input, int channels,
                     const std::string& format, const std::string& bits);

// A format's name as --format takes it, and as its files' extension: of NAME when it names one
// (any case), or of a file's format (SF_INFO::format). Empty when it has none.
std::string formatName(const std::string& name);
std::string formatName(int format);

// One line about a format, as "WAV 16-bit".
std::string describeFormat(int format);

class OutputFile {
public:
    // Throws Failure(kExitOutput) naming the path when it cannot be created. A fixed-point file
    // of up to 24 bits is dithered unless dither is false.
    OutputFile(const std::string& path, const SF_INFO& info, bool dither);
    ~OutputFile();  // an uncommitted file vanishes
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes interleaved frames: fixed-point files rounded and clipped here, the others as
    // floats that libsndfile converts.
    void write(const float* interleaved, int64_t frames);
    void commit();

    // The samples written so far: their peak, those at full scale and those clipped.
    Levels levels() const;

private:
    AtomicFile file_;
    SF_INFO info_;
    SNDFILE* sndfile_ = nullptr;
    std::unique_ptr<Quantiser> quantiser_;  // fixed-point files only
    std::vector<int32_t> integers_;         // one chunk of them
    Levels levels_;
};

}  // namespace render
