/*
 * Reads audio into interleaved floats and writes such floats out again through libsndfile, with
 * the choice of the output's container and sample format in between. InputFile opens a path or
 * standard input, settles the scale of integer PCM and hands out frames; its SF_INFO goes into
 * outputFormat, whose result opens an OutputFile. Writing measures the levels, then quantises
 * fixed-point formats chunk by chunk or passes floats straight on. The commit has to come last: it
 * closes the libsndfile handle that writing needs, then commits the target. The table of formats
 * serves the lookups by name and by extension as well as the naming of a file's format.
 */
#include "AudioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "Failure.h"
#include "HeaderFrames.h"
#include "Interrupt.h"

namespace render {

namespace {

constexpr int64_t kChunkFrames = 1024;  // quantised at a time

struct FormatEntry {
    const char* name;
    const char* extensions;  // space-separated, lower case
    int major;
    int onlySubtype;  // lossy formats have one sample format; 0 for the others
};

// Searched from the top, first match wins. Two rows share SF_FORMAT_OGG, and onlySubtype tells
// them apart: an Ogg file whose subtype is neither Vorbis nor Opus matches no row and has no name.
const FormatEntry kFormats[] = {
    {"wav", "wav wave", SF_FORMAT_WAV, 0},
    {"aiff", "aiff aif aifc", SF_FORMAT_AIFF, 0},
    {"flac", "flac", SF_FORMAT_FLAC, 0},
    {"ogg", "ogg oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"opus", "opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {"mp3", "mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
    {"caf", "caf", SF_FORMAT_CAF, 0},
    {"w64", "w64", SF_FORMAT_W64, 0},
    {"rf64", "rf64", SF_FORMAT_RF64, 0},
    {"au", "au snd", SF_FORMAT_AU, 0},
};

struct BitsEntry {
    const char* name;
    int subtype;
};

const BitsEntry kBits[] = {
    {"16", SF_FORMAT_PCM_16},
    {"24", SF_FORMAT_PCM_24},
    {"32", SF_FORMAT_PCM_32},
    {"float", SF_FORMAT_FLOAT},
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Spaces around both sides make the search match whole words: " aif " is found in " aiff aif aifc
// ", while " ai " is not. An empty word matches nothing.
bool listed(const char* words, const std::string& word) {
    const std::string padded = std::string(" ") + words + " ";
    return !word.empty() && padded.find(" " + word + " ") != std::string::npos;
}

const FormatEntry* formatNamed(const std::string& name) {
    for (const FormatEntry& f : kFormats)
        if (lower(name) == f.name) return &f;
    return nullptr;
}

// After the last dot of the file name, in lower case; empty for a name without one.
std::string extensionOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "v1.2/take" has no extension. A name that
    // ends in its dot gives an empty one too.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot + 1));
}

const FormatEntry* formatOfExtension(const std::string& extension) {
    for (const FormatEntry& f : kFormats)
        if (listed(f.extensions, extension)) return &f;
    return nullptr;
}

std::string knownExtensions() {
    std::string all;
    for (const FormatEntry& f : kFormats) all += std::string(all.empty() ? "" : " ") + f.extensions;
    std::string dotted;
    for (size_t at = 0; at < all.size();) {
        // The last word has no space after it: find gives npos, which min turns into the end of
        // the text, and the next position lies past it and ends the loop. "wav wave" becomes ".wav
        // .wave".
        const size_t end = std::min(all.find(' ', at), all.size());
        dotted += (dotted.empty() ? "." : " .") + all.substr(at, end - at);
        at = end + 1;
    }
    return dotted;
}

const char* formatName(int major, int subtype) {
    for (const FormatEntry& f : kFormats)
        if (f.major == major && (f.onlySubtype == 0 || f.onlySubtype == subtype)) return f.name;
    return nullptr;
}

// Integer PCM is read at its exact power of two; everything else libsndfile scales.
int pcmBits(int format) {
    // Zero stands for everything that is not plain integer PCM, floats and lossy formats included;
    // callers use it as "no scale of our own".
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32: return 32;
        default: return 0;
    }
}

// sf_format_check looks at the channels and the sample rate as well as the format, so like must
// have both filled in. The check works on a copy.
bool valid(int format, const SF_INFO& like) {
    SF_INFO info = like;
    info.format = format;
    return sf_format_check(&info) != 0;
}

// libsndfile's messages without the "Error : " that some start with and the full stop.
std::string trimmed(const char* text) {
    std::string s = text;
    const std::string prefix = "Error : ";
    if (s.compare(0, prefix.size(), prefix) == 0) s.erase(0, prefix.size());
    while (!s.empty() && (s.back() == '.' || std::isspace(static_cast<unsigned char>(s.back()))))
        s.pop_back();
    return s;
}

}  // namespace

InputFile::InputFile(const std::string& path) : name_(path == "-" ? "standard input" : path) {
    // A constructor that throws runs no destructor: let go of what is open first.
    auto release = [&] {
        // The interrupt watch is dropped while the descriptor is still open, and libsndfile is
        // closed before the descriptor it reads from.
        endReadsOnInterrupt(-1);
        if (file_) sf_close(file_);
        if (ownsFd_ && fd_ >= 0) close(fd_);
    };
    // Callers build the reason from errno before the call, so the closing done in release cannot
    // change the message. It throws on both paths, so no code after a call to it runs.
    auto fail = [&](const std::string& reason) {
        release();
        // A signal that ended the wait for a stream's header leaves libsndfile nothing to read.
        if (interrupted()) throw Failure(interruptionCode(), "interrupted: nothing written");
        throw Failure(kExitInput, name_ + ": cannot read: " + reason);
    };
    if (path == "-") {
        // Standard input belongs to the process: neither release nor the destructor closes it.
        ownsFd_ = false;
        fd_ = STDIN_FILENO;
        if (isatty(fd_)) fail("is a terminal; give a file, or send the audio in through a pipe");
    } else {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) fail(std::strerror(errno));
        // Opening a folder for reading succeeds, so it is refused by name here instead of failing
        // later as unreadable audio.
        if (S_ISDIR(st.st_mode)) fail("is a folder");
        // A FIFO's open waits for a writer; a signal ends the wait.
        while ((fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
            if (errno != EINTR || interrupted()) fail(std::strerror(errno));
    }
    struct stat st;
    // Asks about the descriptor rather than the path: this covers standard input, and tells what
    // was really opened.
    if (fstat(fd_, &st) != 0) fail(std::strerror(errno));
    // Pipes, FIFOs, sockets and character devices count as streams; standard input redirected from
    // a regular file does not, and keeps its known length.
    const bool stream = !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
    if (stream) endReadsOnInterrupt(fd_);
    // SF_FALSE leaves the descriptor open after sf_close, which is why it is closed separately,
    // and only when owned.
    file_ = sf_open_fd(fd_, SFM_READ, &info_, SF_FALSE);
    if (!file_) fail("not an audio file libsndfile reads (" + trimmed(sf_strerror(nullptr)) + ")");
    if (info_.channels < 1 || info_.samplerate < 1) fail("no channels or no sample rate");
    if (const int bits = pcmBits(info_.format)) {
        // Without normalisation libsndfile gives the integer values as floats, and read multiplies
        // them by scale_. For 16 bits that is 2^-15: -32768 becomes -1.0 and 16384 becomes 0.5.
        sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
        scale_ = std::ldexp(1.0f, -(bits - 1));
    }
    // A stream's header was written before its length was known: whatever it says is a guess.
    if (!stream && info_.frames >= 0 && info_.frames < SF_COUNT_MAX) {
        frames_ = info_.frames;
        declared_ = headerFrames(fd_, info_);
    }
}

InputFile::~InputFile() {
    // The same order as release in the constructor, which stands in for this destructor when
    // construction fails.
    endReadsOnInterrupt(-1);
    if (file_) sf_close(file_);
    if (ownsFd_ && fd_ >= 0) close(fd_);
}

int64_t InputFile::read(float* interleaved, int64_t frames) {
    // After an early end the decoder is not asked again: further calls look like an ordinary end
    // of file.
    if (!endedEarly_.empty()) return 0;
    const sf_count_t got = sf_readf_float(file_, interleaved, frames);
    // A short read without an error is the normal end. With one, the declared length decides: of
    // 1000 declared frames, 900 read before and 50 now make 950, so the 50 are returned and the
    // reason is kept. With no declared length, or with all of it reached, the error is thrown.
    if (got < frames && sf_error(file_) != SF_ERR_NO_ERROR) {
        const std::string reason = trimmed(sf_strerror(file_));
        // A decoder fails where a file was cut short (FLAC loses its sync): what came before is
        // the audio there is.
        if (declared_ < 0 || position_ + got >= declared_)
            throw Failure(kExitInput, name_ + ": cannot read: " + reason);
        endedEarly_ = reason;
    }
    // Counts frames, not samples, to compare with declared_ on the next call.
    position_ += got;
    if (scale_ != 1.0f)
        for (int64_t i = 0, n = got * info_.channels; i < n; ++i) interleaved[i] *= scale_;
    return got;
}

// Settles the container first, then the sample format within it. A null target from here on means
// that the input's own container is kept, which happens for an output name without an extension.
SF_INFO outputFormat(const std::string& outputPath, const SF_INFO& input, int channels,
                     const std::string& format, const std::string& bits) {
    auto usage = [](const std::string& message) {
        throw Failure(kExitUsage, message + " (see --help)");
    };
    const FormatEntry* target = nullptr;
    if (!format.empty()) {
        target = formatNamed(format);
        if (!target) usage("--format " + format + ": unknown format");
    } else if (outputPath == "-") {
        target = formatNamed("wav");
    } else if (const std::string extension = extensionOf(outputPath); !extension.empty()) {
        target = formatOfExtension(extension);
        if (!target)
            usage(outputPath + ": ." + extension + " is no format it writes (it knows " +
                  knownExtensions() + "); --format NAME writes it anyway");
    }
    // The two masks drop the input's byte-order bits, so the output takes its container's default
    // order.
    const int inputMajor = input.format & SF_FORMAT_TYPEMASK;
    const int inputSubtype = input.format & SF_FORMAT_SUBMASK;
    const int major = target ? target->major : inputMajor;

    SF_INFO out{};
    // Rate and channels must be set before the first call of valid, which judges a format together
    // with them.
    out.samplerate = input.samplerate;
    out.channels = channels;
    const char* name = target ? target->name : formatName(major, inputSubtype);
    const std::string shown = name ? name : describeFormat(input.format);

    int subtype = 0;
    if (!bits.empty()) {
        // This catches a lossy format chosen by name or extension. A lossy one inherited from the
        // input has no target and is refused by the validity check below.
        if (target && target->onlySubtype)
            usage("--bits " + bits + ": " + shown + " has no bit depth");
        for (const BitsEntry& b : kBits)
            if (bits == b.name) subtype = b.subtype;
        if (!subtype) usage("--bits " + bits + ": not 16, 24, 32 or float");
        if (!valid(major | subtype, out))
            usage("--bits " + bits + ": " + shown + " cannot hold " + bits +
                  (bits == "float" ? "" : "-bit") + " samples");
    } else if (target && target->onlySubtype) {
        subtype = target->onlySubtype;
    } else {
        // The input's own sample format if the output format has it, else the nearest.
        const bool floating = inputSubtype == SF_FORMAT_FLOAT || inputSubtype == SF_FORMAT_DOUBLE;
        // Tried in order, the first one the container accepts wins, and zeros are skipped. A WAV
        // of doubles going to FLAC fails as double and as float and ends at 24 bits; a Vorbis
        // input going to WAV falls through to 16.
        const int candidates[] = {
            inputSubtype,
            pcmBits(input.format) == 8 ? SF_FORMAT_PCM_S8 : 0,
            pcmBits(input.format) == 8 ? SF_FORMAT_PCM_U8 : 0,
            floating ? SF_FORMAT_FLOAT : 0,
            floating ? SF_FORMAT_PCM_24 : 0,
            SF_FORMAT_PCM_16,
        };
        for (int c : candidates)
            if (c && !subtype && valid(major | c, out)) subtype = c;
    }
    out.format = major | subtype;
    // Zero means that no candidate fitted. The subtype fixed by a lossy row has not been checked
    // before this point, so too many channels for it show up here.
    if (!subtype || !valid(out.format, out))
        throw Failure(kExitUsage, outputPath + ": " + shown + " cannot hold " +
                                      std::to_string(channels) + " channels at " +
                                      std::to_string(input.samplerate) + " Hz (see --help)");
    return out;
}

// Gives the table's spelling, so "FLAC" becomes "flac". Extensions are not names: "wave" gives an
// empty string.
std::string formatName(const std::string& name) {
    const FormatEntry* f = formatNamed(name);
    return f ? f->name : "";
}

std::string formatName(int format) {
    const char* name = formatName(format & SF_FORMAT_TYPEMASK, format & SF_FORMAT_SUBMASK);
    return name ? name : "";
}

std::string describeFormat(int format) {
    // Zeroed so that the names are null where libsndfile knows no such format; the text then falls
    // back to "audio", or leaves the subtype out. A name from the table comes before libsndfile's
    // longer one.
    SF_FORMAT_INFO major{}, subtype{};
    major.format = format & SF_FORMAT_TYPEMASK;
    subtype.format = format & SF_FORMAT_SUBMASK;
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major);
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &subtype, sizeof subtype);
    const char* name = formatName(format & SF_FORMAT_TYPEMASK, format & SF_FORMAT_SUBMASK);
    std::string text = name ? name : (major.name ? major.name : "audio");
    if (subtype.name) text += std::string(" ") + subtype.name;
    return text;
}

OutputFile::OutputFile(const std::string& path, const SF_INFO& info, bool dither)
    : target_(path), info_(info) {
    if (target_.seekable()) {
        // libsndfile writes straight to the target's descriptor but does not own it: closing it is
        // left to the target.
        sndfile_ = sf_open_fd(target_.fd(), SFM_WRITE, &info_, SF_FALSE);
        if (!sndfile_) fail(sf_strerror(nullptr));
    } else {
        stream_ = std::make_unique<AudioStream>(target_, info_);
        sndfile_ = stream_->open();
    }
    // Matters where libsndfile converts floats to integers itself: without clipping, a sample
    // beyond full scale would wrap round to the opposite sign.
    sf_command(sndfile_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The PEAK chunk of a float WAV or AIFF file carries the time of writing: without it the same
    // render gives the same bytes.
    const int major = info_.format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_AIFF)
        sf_command(sndfile_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (const int bits = fixedPointBits(info_.format)) {
        quantiser_ = std::make_unique<Quantiser>(bits, dither);
        // One chunk's worth of samples, allocated once and reused by write, which must not
        // quantise more than kChunkFrames at a time.
        integers_.resize(static_cast<size_t>(kChunkFrames) * info_.channels);
        levels_.bits = bits;
    }
}

OutputFile::~OutputFile() {
    // The handle is closed in the body, before the members are destroyed: libsndfile may still
    // write its header while closing, through stream_ or target_.
    if (sndfile_) sf_close(sndfile_);
}

void OutputFile::fail(const std::string& libraryReason) const {
    // A stream knows what the system said; libsndfile only that a write fell short.
    if (const int error = stream_ ? stream_->error() : 0)
        throw Failure(error == EINTR ? interruptionCode() : kExitOutput, target_.failure(error));
    throw Failure(kExitOutput,
                  target_.name() + ": cannot write: " + trimmed(libraryReason.c_str()));
}

void OutputFile::write(const float* interleaved, int64_t frames) {
    // Measured on the floats before rounding, so the peak can show how far a sample lay beyond
    // full scale.
    levels_.measure(interleaved, static_cast<size_t>(frames * info_.channels));
    if (!quantiser_) {
        if (sf_writef_float(sndfile_, interleaved, frames) != frames) fail(sf_strerror(sndfile_));
        return;
    }
    for (int64_t done = 0; done < frames;) {
        // 2500 frames go out as 1024, 1024 and 452. Offsets count samples, hence the factor of
        // channels.
        const int64_t n = std::min<int64_t>(kChunkFrames, frames - done);
        quantiser_->quantise(interleaved + done * info_.channels, integers_.data(),
                             static_cast<size_t>(n * info_.channels));
        if (sf_writef_int(sndfile_, integers_.data(), n) != n) fail(sf_strerror(sndfile_));
        done += n;
    }
}

Levels OutputFile::levels() const {
    Levels levels = levels_;
    // The quantiser keeps the count of clipped samples; it is merged into the copy handed out.
    if (quantiser_) levels.clipped = quantiser_->clipped();
    return levels;
}

void OutputFile::commit() {
    const int status = sf_close(sndfile_);
    // Cleared before fail can throw, or the destructor would close the handle a second time.
    sndfile_ = nullptr;
    // Closing writes what is still pending, so it can be the first to fail. The target is
    // committed after this check, and a file that failed to close never takes its final name.
    if (status != 0 || (stream_ && stream_->error())) fail(sf_error_number(status));
    target_.commit();
}

}  // namespace render
