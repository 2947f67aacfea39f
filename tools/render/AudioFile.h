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
#include "OutputTarget.h"
#include "StreamOutput.h"

namespace render {

class InputFile {
public:
    // A file, a FIFO, or "-" for standard input. Throws Failure(kExitInput) naming the path:
    // missing, unreadable, not audio it can read, a terminal.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const SF_INFO& info() const { return info_; }
    int channels() const { return info_.channels; }
    int rate() const { return info_.samplerate; }
    // As libsndfile tells; -1 when unknown: a stream (pipe, FIFO), whose header was written
    // before its length was known, or a header without one.
    int64_t frames() const { return frames_; }
    // What the header declares where it is exact, which a file cut short does not hold; -1 when
    // unknown, and always for a stream.
    int64_t declaredFrames() const { return declared_; }
    const std::string& name() const { return name_; }  // for messages
    // Why reading stopped before the declared end, when the decoder said why; else empty.
    const std::string& endedEarly() const { return endedEarly_; }

    // Up to frames interleaved frames; fewer only at the end. Throws Failure on a read error.
    int64_t read(float* interleaved, int64_t frames);

private:
    std::string name_;
    SF_INFO info_{};
    int fd_ = -1;
    bool ownsFd_ = true;
    SNDFILE* file_ = nullptr;
    float scale_ = 1.0f;
    int64_t frames_ = -1, declared_ = -1;
    int64_t position_ = 0;
    std::string endedEarly_;
};

// The format of the output: --format NAME, else OUTPUT's extension (WAV for "-"), else the
// input's format when OUTPUT has no extension; --bits B, else the input's sample format where the
// output format allows it. Throws Failure(kExitUsage) naming the word that cannot be written, and
// for an extension of no format it knows, listing those it knows.
SF_INFO outputFormat(const std::string& outputPath, const SF_INFO& input, int channels,
                     const std::string& format, const std::string& bits);

// A format's name as --format takes it, and as its files' extension: of NAME when it names one
// (any case), or of a file's format (SF_INFO::format). Empty when it has none.
std::string formatName(const std::string& name);
std::string formatName(int format);

// One line about a format, as "WAV 16-bit".
std::string describeFormat(int format);

// Audio into an OutputTarget: replaced when complete, or streamed straight into it.
class OutputFile {
public:
    // Throws Failure(kExitOutput) naming the path when it cannot be created, Failure(kExitUsage)
    // when it cannot seek and the format would need to. A fixed-point file of up to 24 bits is
    // dithered unless dither is false.
    OutputFile(const std::string& path, const SF_INFO& info, bool dither);
    ~OutputFile();  // an uncommitted file that replaces vanishes
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Nothing is seen under its name before commit.
    bool replaces() const { return target_.replaces(); }
    const std::string& name() const { return target_.name(); }  // for messages

    // Writes interleaved frames: fixed-point files rounded and clipped here, the others as
    // floats.
    void write(const float* interleaved, int64_t frames);
    void commit();

    // The samples written so far: their peak, those at full scale and those clipped.
    Levels levels() const;

private:
    [[noreturn]] void fail(const std::string& libraryReason) const;

    OutputTarget target_;
    SF_INFO info_;
    std::unique_ptr<AudioStream> stream_;  // where the target cannot seek
    SNDFILE* sndfile_ = nullptr;
    std::unique_ptr<Quantiser> quantiser_;  // fixed-point files only
    std::vector<int32_t> integers_;         // one chunk of them
    Levels levels_;
};

}  // namespace render
