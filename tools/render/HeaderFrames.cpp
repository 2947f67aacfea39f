/*
 * Reads the first 64 KiB of an audio file and works out from its container's own fields how many
 * frames it claims to hold. headerFrames picks a reader by container; the reader checks the magic
 * bytes, finds the length field and, where that counts bytes, divides it by the bytes per frame. A
 * missing or cut-off field gives -1. Reading goes through pread, so fd's position stays where it
 * was.
 */
#include "HeaderFrames.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace render {

namespace {

constexpr size_t kHeaderBytes = 65536;  // chunks after this far in are not looked for
constexpr uint32_t kUnknown = 0xFFFFFFFF, kSoxUnknown = 0x7FFFF000;

// Wave64's chunks are named by GUIDs.
constexpr unsigned char kW64Riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                        0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr unsigned char kW64Data[16] = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                                        0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

class Bytes {
public:
    // A failed read, as on a pipe, which pread cannot seek in, leaves no bytes; the magic checks
    // then fail and the result is -1.
    explicit Bytes(int fd) : data_(kHeaderBytes, '\0') {
        const ssize_t n = pread(fd, data_.data(), data_.size(), 0);
        data_.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    // Subtracts instead of adding, since at + count could wrap round; testing at first keeps the
    // subtraction from going below zero.
    bool has(size_t at, size_t count) const {
        return at <= data_.size() && count <= data_.size() - at;
    }
    bool is(size_t at, const void* text, size_t count) const {
        return has(at, count) && std::memcmp(data_.data() + at, text, count) == 0;
    }
    // Checks no bounds: callers ask has first. The most significant byte goes in first, so
    // little-endian 10 00 00 00 (hex) is read from its end and gives 16.
    uint64_t number(size_t at, int bytes, bool bigEndian) const {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto byte =
                static_cast<unsigned char>(data_[at + (bigEndian ? i : bytes - 1 - i)]);
            v = (v << 8) | byte;
        }
        return v;
    }

private:
    std::string data_;
};

// The 0 for other encodings makes frameBytes 0, which headerFrames refuses before anything is
// divided by it.
int bytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0;
    }
}

// Walks chunks of a 4-byte id and a 4-byte size, padded to even lengths, from at; where the one
// named id starts its contents, or 0.
size_t findChunk(const Bytes& b, size_t at, const char* id, bool bigEndian, uint64_t* size) {
    // Only a chunk's 8-byte head has to lie within the bytes read, so a data chunk far larger than
    // the buffer is still found.
    while (b.has(at, 8)) {
        *size = b.number(at + 4, 4, bigEndian);
        if (b.is(at, id, 4)) return at + 8;
        // A 5-byte chunk at 12 has one pad byte, so the next starts at 12 + 8 + 5 + 1 = 26.
        at += 8 + *size + (*size & 1);
    }
    // 0 cannot be a real start: callers begin at 12, so the lowest is 20.
    return 0;
}

int64_t riffFrames(const Bytes& b, int frameBytes) {
    const bool bigEndian = b.is(0, "RIFX", 4);
    if (!(b.is(0, "RIFF", 4) || bigEndian) || !b.is(8, "WAVE", 4)) return -1;
    uint64_t size = 0;
    if (!findChunk(b, 12, "data", bigEndian, &size)) return -1;
    if (size == kUnknown || size == kSoxUnknown) return -1;
    // 176400 bytes of 16-bit stereo, 4 per frame, give 44100 frames; a partial last frame is
    // dropped.
    return static_cast<int64_t>(size / frameBytes);
}

int64_t rf64Frames(const Bytes& b, int frameBytes) {
    // The 64-bit sizes are in ds64, which has to be the first chunk.
    if (!b.is(0, "RF64", 4) || !b.is(8, "WAVE", 4) || !b.is(12, "ds64", 4) || !b.has(20, 24))
        return -1;
    return static_cast<int64_t>(b.number(28, 8, false) / frameBytes);  // after the RIFF size
}

int64_t w64Frames(const Bytes& b, int frameBytes) {
    if (!b.is(0, kW64Riff, 16)) return -1;
    // Each chunk: its GUID, its size with these 24 bytes, padded to a multiple of 8.
    for (size_t at = 40; b.has(at, 24);) {
        const uint64_t size = b.number(at + 16, 8, false);
        if (b.is(at, kW64Data, 16))
            return size < 24 ? -1 : static_cast<int64_t>((size - 24) / frameBytes);
        // A size includes the chunk's 24-byte head, so a smaller one is corrupt; 0 would leave at
        // unmoved and the loop stuck.
        if (size < 24) return -1;
        // A size of 30 moves on by 32.
        at += (size + 7) / 8 * 8;
    }
    return -1;
}

// COMM counts frames, not bytes, so no frame size is needed.
int64_t aiffFrames(const Bytes& b) {
    if (!b.is(0, "FORM", 4) || !(b.is(8, "AIFF", 4) || b.is(8, "AIFC", 4))) return -1;
    uint64_t size = 0;
    const size_t comm = findChunk(b, 12, "COMM", true, &size);
    if (!comm || !b.has(comm, 6)) return -1;
    return static_cast<int64_t>(b.number(comm + 2, 4, true));  // after the channel count
}

// The magic also tells the byte order: "dns." is ".snd" written little-endian.
int64_t auFrames(const Bytes& b, int frameBytes) {
    const bool bigEndian = b.is(0, ".snd", 4);
    if (!(bigEndian || b.is(0, "dns.", 4)) || !b.has(0, 12)) return -1;
    const uint64_t size = b.number(8, 4, bigEndian);
    if (size == kUnknown) return -1;
    return static_cast<int64_t>(size / frameBytes);
}

}  // namespace

int64_t headerFrames(int fd, const SF_INFO& info) {
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int frameBytes = bytesPerSample(info.format) * info.channels;
    // libsndfile gives what the stream information block says (0: not known).
    if (major == SF_FORMAT_FLAC) return info.frames > 0 ? info.frames : -1;
    // Stands ahead of the frameBytes test so that encodings without whole bytes per sample still
    // get their length.
    if (major == SF_FORMAT_AIFF) return aiffFrames(Bytes(fd));
    if (frameBytes <= 0) return -1;
    switch (major) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX: return riffFrames(Bytes(fd), frameBytes);
        case SF_FORMAT_RF64: return rf64Frames(Bytes(fd), frameBytes);
        case SF_FORMAT_W64: return w64Frames(Bytes(fd), frameBytes);
        case SF_FORMAT_AU: return auFrames(Bytes(fd), frameBytes);
        default: return -1;
    }
}

}  // namespace render
