// Audio written where libsndfile cannot go back (a pipe, a FIFO, a terminal). WAV and AU get a
// header of ours that says their length is unknown (0xFFFFFFFF, as both formats allow a stream
// to), followed by the samples as libsndfile writes raw data; Ogg (Vorbis, Opus) and FLAC are
// streams already (FLAC's stream information then lacks the length, which readers allow). The
// others finish their header by seeking back and are refused.
#pragma once

#include <sndfile.h>

#include <string>

namespace render {

class OutputTarget;

// Which formats can be streamed, for the messages: "wav, au, flac, ogg and opus".
const char* streamableFormats();

class AudioStream {
public:
    // Throws Failure(kExitUsage) for a format that needs to seek.
    AudioStream(OutputTarget& target, const SF_INFO& info);
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Writes the header, if the format has one of ours, and opens libsndfile on the stream; the
    // caller closes it, before this object goes. Throws Failure naming the target.
    SNDFILE* open();
    // The errno of the first write that failed (EINTR once interrupted), 0 if none did.
    int error() const { return error_; }

private:
    static sf_count_t length(void* self);
    static sf_count_t seek(sf_count_t offset, int whence, void* self);
    static sf_count_t read(void* data, sf_count_t size, void* self);
    static sf_count_t write(const void* data, sf_count_t size, void* self);
    static sf_count_t tell(void* self);

    OutputTarget& target_;
    SF_INFO info_;
    int rawFormat_ = 0;  // the samples' libsndfile format after a header of ours, or 0
    std::string header_;
    SF_VIRTUAL_IO io_{};
    sf_count_t position_ = 0;
    int error_ = 0;
};

}  // namespace render
