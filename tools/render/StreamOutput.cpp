#include "StreamOutput.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "AudioFile.h"
#include "Failure.h"
#include "Interrupt.h"
#include "OutputTarget.h"

namespace render {

namespace {

constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

// A sample format of a header of ours: its code in the header and its bits per sample.
struct Coding {
    int subtype;
    uint16_t code;
    uint16_t bits;
};

// WAVE_FORMAT_PCM (1), _IEEE_FLOAT (3), _ALAW (6), _MULAW (7).
const Coding kWavCodings[] = {
    {SF_FORMAT_PCM_U8, 1, 8},  {SF_FORMAT_PCM_16, 1, 16}, {SF_FORMAT_PCM_24, 1, 24},
    {SF_FORMAT_PCM_32, 1, 32}, {SF_FORMAT_FLOAT, 3, 32},  {SF_FORMAT_DOUBLE, 3, 64},
    {SF_FORMAT_ALAW, 6, 8},    {SF_FORMAT_ULAW, 7, 8},
};

// The encodings of the AU header.
const Coding kAuCodings[] = {
    {SF_FORMAT_ULAW, 1, 8},    {SF_FORMAT_PCM_S8, 2, 8},  {SF_FORMAT_PCM_16, 3, 16},
    {SF_FORMAT_PCM_24, 4, 24}, {SF_FORMAT_PCM_32, 5, 32}, {SF_FORMAT_FLOAT, 6, 32},
    {SF_FORMAT_DOUBLE, 7, 64}, {SF_FORMAT_ALAW, 27, 8},
};

template <size_t N>
const Coding* codingOf(const Coding (&table)[N], int format) {
    for (const Coding& c : table)
        if (c.subtype == (format & SF_FORMAT_SUBMASK)) return &c;
    return nullptr;
}

void little(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void big(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// RIFF and data sizes unknown; no fact chunk, which would need the frame count.
std::string wavHeader(const SF_INFO& info, const Coding& c) {
    const uint32_t blockAlign = static_cast<uint32_t>(info.channels) * c.bits / 8;
    const bool extended = c.code != 1;  // a format other than PCM has the size of its extension
    std::string h = "RIFF";
    little(h, kUnknownSize, 4);
    h += "WAVEfmt ";
    little(h, extended ? 18 : 16, 4);
    little(h, c.code, 2);
    little(h, static_cast<uint32_t>(info.channels), 2);
    little(h, static_cast<uint32_t>(info.samplerate), 4);
    little(h, static_cast<uint32_t>(info.samplerate) * blockAlign, 4);
    little(h, blockAlign, 2);
    little(h, c.bits, 2);
    if (extended) little(h, 0, 2);
    h += "data";
    little(h, kUnknownSize, 4);
    return h;
}

// With the four bytes of empty annotation that readers expect.
std::string auHeader(const SF_INFO& info, const Coding& c) {
    std::string h = ".snd";
    big(h, 28);  // where the data starts
    big(h, kUnknownSize);
    big(h, c.code);
    big(h, static_cast<uint32_t>(info.samplerate));
    big(h, static_cast<uint32_t>(info.channels));
    big(h, 0);
    return h;
}

}  // namespace

const char* streamableFormats() { return "wav, au, flac, ogg and opus"; }

AudioStream::AudioStream(OutputTarget& target, const SF_INFO& info) : target_(target), info_(info) {
    const int major = info.format & SF_FORMAT_TYPEMASK;
    auto refuse = [&](const std::string& why) {
        throw Failure(kExitUsage, target.name() + ": " + describeFormat(info.format) +
                                      " cannot be written into a pipe, FIFO or terminal: " + why +
                                      " (" + streamableFormats() + " can; see --help)");
    };
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_AU) {
        const bool wav = major == SF_FORMAT_WAV;
        const Coding* c =
            wav ? codingOf(kWavCodings, info.format) : codingOf(kAuCodings, info.format);
        if (!c) refuse("only its plain sample formats can be, give --bits");
        header_ = wav ? wavHeader(info, *c) : auHeader(info, *c);
        rawFormat_ = SF_FORMAT_RAW | (info.format & SF_FORMAT_SUBMASK) |
                     (wav ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG);
    } else if (major != SF_FORMAT_OGG && major != SF_FORMAT_FLAC) {
        // MP3 too: without the length that it goes back to write, libsndfile reads it short.
        refuse("it seeks back to finish its header");
    }
    io_ = {length, seek, read, write, tell};
}

SNDFILE* AudioStream::open() {
    if (!header_.empty()) {
        if (write(header_.data(), static_cast<sf_count_t>(header_.size()), this) !=
            static_cast<sf_count_t>(header_.size()))
            throw Failure(error_ == EINTR ? interruptionCode() : kExitOutput,
                          target_.failure(error_));
        position_ = 0;  // libsndfile's raw data starts here
    }
    SF_INFO info = info_;
    if (rawFormat_) info.format = rawFormat_;
    SNDFILE* file = sf_open_virtual(&io_, SFM_WRITE, &info, this);
    if (!file)
        throw Failure(kExitOutput, target_.name() + ": cannot write: " + sf_strerror(nullptr));
    return file;
}

sf_count_t AudioStream::length(void* self) { return static_cast<AudioStream*>(self)->position_; }

// Only where it already is: a stream cannot go back, and a format that tries finds out.
sf_count_t AudioStream::seek(sf_count_t offset, int whence, void* self) {
    const sf_count_t at = static_cast<AudioStream*>(self)->position_;
    const sf_count_t to = whence == SEEK_SET ? offset : at + offset;
    return to == at ? at : -1;
}

sf_count_t AudioStream::read(void*, sf_count_t, void*) { return 0; }

sf_count_t AudioStream::write(const void* data, sf_count_t size, void* self) {
    AudioStream& s = *static_cast<AudioStream*>(self);
    if (s.error_) return 0;
    s.error_ = s.target_.writeAll(data, static_cast<size_t>(size));
    if (s.error_) return 0;
    s.position_ += size;
    return size;
}

sf_count_t AudioStream::tell(void* self) { return static_cast<AudioStream*>(self)->position_; }

}  // namespace render
