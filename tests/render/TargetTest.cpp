// Where OUTPUT leads and where INPUT comes from: a regular file replaced when complete, links
// followed to their file and left links, everything else written straight into, standard input
// and output in pipes, and never the input as the output.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "RendererSupport.h"

namespace render_test {
namespace {

constexpr int64_t kFrames = 3000;

struct stat statOf(const std::string& path, bool follow = true) {
    struct stat st {};
    EXPECT_EQ(follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string linkText(const std::string& path) {
    char text[4096];
    const ssize_t n = readlink(path.c_str(), text, sizeof text);
    return n < 0 ? "" : std::string(text, static_cast<size_t>(n));
}

mode_t creationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

uint32_t littleWord(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// A FIFO's reader, as a program at its other end would be. It holds the FIFO open for writing
// too, so that it never waits for a writer that may not come: it reads until told that the
// renderer is done, and then what is left.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
        fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd_, 0) << path;
        thread_ = std::thread([this] {
            char buffer[65536];
            for (;;) {
                pollfd p{fd_, POLLIN, 0};
                const bool stopping = done_;  // read before looking, so nothing is left behind
                if (fd_ < 0 || poll(&p, 1, 10) < 0) return;
                const ssize_t n = read(fd_, buffer, sizeof buffer);
                if (n > 0)
                    data_.append(buffer, static_cast<size_t>(n));
                else if (stopping)
                    return;
            }
        });
    }
    ~FifoReader() { finish(); }
    std::string finish() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return data_;
    }

private:
    int fd_ = -1;
    std::atomic<bool> done_{false};
    std::string data_;
    std::thread thread_;
};

// A pseudo-terminal in raw mode, so that bytes pass unchanged; its other side is read.
class Terminal {
public:
    Terminal() {
        char name[256];
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        name_ = name;
        thread_ = std::thread([this] {
            char buffer[4096];
            // Ends with EIO once every descriptor of the terminal's side is closed.
            for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;)
                data_.append(buffer, static_cast<size_t>(n));
        });
    }
    ~Terminal() {
        finish();
        if (master_ >= 0) close(master_);
    }
    const std::string& name() const { return name_; }  // empty when there is none
    int side() const { return slave_; }
    std::string finish() {
        if (slave_ >= 0) close(slave_);
        slave_ = -1;
        if (thread_.joinable()) thread_.join();
        return data_;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string name_, data_;
    std::thread thread_;
};

class Targets : public RendererTest {
protected:
    void SetUp() override {
        writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                   testSignal(2, kFrames, 9));
        input = readAudio(path("in.wav"));
    }
    // The probe passes its input through unchanged.
    std::vector<std::string> render(const std::string& in, const std::string& out,
                                    std::vector<std::string> options = {}) const {
        std::vector<std::string> args = {"--plugin", PROBE_PLUGIN, "--no-dither"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(in);
        args.push_back(out);
        return args;
    }
    // What arrived, as libsndfile reads it from a file.
    Audio decode(const std::string& bytes) const {
        std::ofstream(path("arrived"), std::ios::binary) << bytes;
        Audio a = readAudio(path("arrived"));
        unlink(path("arrived").c_str());
        return a;
    }
    void expectTheInput(const Audio& a) const {
        EXPECT_EQ(a.info.channels, 2);
        EXPECT_EQ(a.info.samplerate, 44100);
        ASSERT_EQ(a.frames(), kFrames);
        EXPECT_TRUE(a.samples == input.samples) << "not the input's samples";
    }

    Audio input;
};

// Each case makes OUTPUT and says how to collect what arrived and what must stay as it was.
struct Arrival {
    std::string output;  // OUTPUT as given
    int standardOutput = -1;
    std::function<std::string()> collect;  // the bytes that arrived; none for the null device
    std::function<void()> check;           // afterwards
    std::vector<std::string> folder;       // what the test's folder holds afterwards
    std::string skip = {};                 // why this machine cannot have the case
};

struct TargetCase {
    const char* name;
    bool rootOnly;
    bool streamed;  // a WAV header of ours, sizes unknown
    std::function<Arrival(Targets&)> prepare;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class OutputKinds : public Targets, public ::testing::WithParamInterface<TargetCase> {
public:
    std::string at(const std::string& name) const { return path(name); }
};

TEST_P(OutputKinds, GetTheAudioAndStayWhatTheyWere) {
    const TargetCase& c = GetParam();
    if (c.rootOnly && geteuid() != 0) GTEST_SKIP() << "only root can do this";
    Arrival a = c.prepare(*this);
    if (!a.skip.empty()) GTEST_SKIP() << a.skip;
    const Outcome r = runOn(render(path("in.wav"), a.output), -1, a.standardOutput);
    ASSERT_EQ(r.code, 0) << r.err;
    // The summary is a message: with the audio on standard output it goes to standard error.
    EXPECT_NE((r.out + r.err).find(std::to_string(kFrames) + " frames"), std::string::npos)
        << r.out << r.err;
    if (a.collect) {
        const std::string bytes = a.collect();
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
        if (c.streamed) {
            EXPECT_EQ(littleWord(bytes, 4), 0xFFFFFFFFu) << "RIFF size";
            EXPECT_EQ(littleWord(bytes, 40), 0xFFFFFFFFu) << "data size";
        } else {
            EXPECT_EQ(littleWord(bytes, 40), kFrames * 4) << "data size";
        }
        expectTheInput(decode(bytes));
    }
    a.check();
    std::vector<std::string> folder = a.folder;
    folder.push_back("in.wav");
    std::sort(folder.begin(), folder.end());
    EXPECT_EQ(listFolder(dir.path()), folder) << "no temporary file left, nothing else made";
}

Arrival newFile(Targets& t) {
    const std::string out = static_cast<OutputKinds&>(t).at("new.wav");
    return {out,
            -1,
            [out] { return testing_support::readFile(out); },
            [out] {
                const struct stat st = statOf(out);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_mode & 07777, creationMode());
            },
            {"new.wav"}};
}

Arrival existingFile(Targets& t) {
    const std::string out = static_cast<OutputKinds&>(t).at("out.wav");
    std::ofstream(out) << "an earlier render";
    chmod(out.c_str(), 0640);
    return {out,
            -1,
            [out] { return testing_support::readFile(out); },
            [out] {
                const struct stat st = statOf(out);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_mode & 07777, 0640u) << std::oct << st.st_mode;
            },
            {"out.wav"}};
}

Arrival existingFileOfAnotherOwner(Targets& t) {
    const std::string out = static_cast<OutputKinds&>(t).at("out.wav");
    std::ofstream(out) << "an earlier render";
    EXPECT_EQ(chown(out.c_str(), 1234, 4321), 0);
    chmod(out.c_str(), 0604);
    return {out,
            -1,
            [out] { return testing_support::readFile(out); },
            [out] {
                const struct stat st = statOf(out);
                EXPECT_EQ(st.st_uid, 1234u);
                EXPECT_EQ(st.st_gid, 4321u);
                EXPECT_EQ(st.st_mode & 07777, 0604u) << std::oct << st.st_mode;
            },
            {"out.wav"}};
}

// l2 -> l1 -> sub/target.wav, relative links each.
Arrival linkChain(Targets& t) {
    auto& k = static_cast<OutputKinds&>(t);
    mkdir(k.at("sub").c_str(), 0755);
    std::ofstream(k.at("sub/target.wav")) << "an earlier render";
    chmod(k.at("sub/target.wav").c_str(), 0600);
    EXPECT_EQ(symlink("sub/target.wav", k.at("l1").c_str()), 0);
    EXPECT_EQ(symlink("l1", k.at("l2").c_str()), 0);
    const std::string target = k.at("sub/target.wav"), l1 = k.at("l1"), l2 = k.at("l2");
    return {l2,
            -1,
            [target] { return testing_support::readFile(target); },
            [=] {
                EXPECT_TRUE(S_ISLNK(statOf(l2, false).st_mode));
                EXPECT_TRUE(S_ISLNK(statOf(l1, false).st_mode));
                EXPECT_EQ(linkText(l2), "l1");
                EXPECT_EQ(linkText(l1), "sub/target.wav");
                EXPECT_EQ(statOf(target).st_mode & 07777, 0600u);
                EXPECT_EQ(listFolder(target.substr(0, target.rfind('/'))),
                          std::vector<std::string>{"target.wav"});
            },
            {"l1", "l2", "sub"}};
}

// A link in another folder, by its absolute path, to a file that does not exist yet.
Arrival linkToNothingYet(Targets& t) {
    auto& k = static_cast<OutputKinds&>(t);
    mkdir(k.at("links").c_str(), 0755);
    const std::string link = k.at("links/out.wav"), target = k.at("fresh.wav");
    EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0);
    return {link,
            -1,
            [target] { return testing_support::readFile(target); },
            [=] {
                EXPECT_TRUE(S_ISLNK(statOf(link, false).st_mode));
                EXPECT_EQ(linkText(link), target);
                EXPECT_TRUE(S_ISREG(statOf(target).st_mode));
            },
            {"fresh.wav", "links"}};
}

Arrival fifo(Targets& t) {
    const std::string out = static_cast<OutputKinds&>(t).at("fifo.wav");
    auto reader = std::make_shared<FifoReader>(out);
    return {out,
            -1,
            [reader] { return reader->finish(); },
            [out] { EXPECT_TRUE(S_ISFIFO(statOf(out, false).st_mode)); },
            {"fifo.wav"}};
}

// A copy of the null device, made as the report that led here made it.
Arrival nullDevice(Targets& t) {
    const std::string out = static_cast<OutputKinds&>(t).at("null.wav");
    EXPECT_EQ(mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    Arrival a{out,
              -1,
              nullptr,
              [out] {
                  const struct stat st = statOf(out, false);
                  EXPECT_TRUE(S_ISCHR(st.st_mode));
                  EXPECT_EQ(st.st_rdev, makedev(1, 3));
              },
              {"null.wav"}};
    const int fd = open(out.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) a.skip = "the temporary folder allows no devices (nodev)";
    if (fd >= 0) close(fd);
    return a;
}

Arrival terminal(Targets&) {
    auto term = std::make_shared<Terminal>();
    const std::string name = term->name();
    Arrival a{name,
              -1,
              [term] { return term->finish(); },
              [name] { EXPECT_TRUE(S_ISCHR(statOf(name, false).st_mode)); },
              {}};
    if (name.empty()) a.skip = "this machine has no pseudo-terminals";
    return a;
}

Arrival standardOutputPipe(Targets&) {
    auto drain = std::make_shared<Drain>();
    return {"-", drain->writeEnd(), [drain] { return drain->finish(); }, [] {}, {}};
}

// Standard output a file, as `> out.wav` makes it: it can seek, so the header is complete.
Arrival standardOutputFile(Targets& t) {
    const std::string out = static_cast<OutputKinds&>(t).at("captured.wav");
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return {"-",
            fd,
            [fd, out] {
                close(fd);
                return testing_support::readFile(out);
            },
            [] {},
            {"captured.wav"}};
}

// `>> out.wav`: writes land at the end whatever the position, so the file is a stream.
Arrival standardOutputAppending(Targets& t) {
    const std::string out = static_cast<OutputKinds&>(t).at("log.wav");
    std::ofstream(out) << "before";
    const int fd = open(out.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    return {"-",
            fd,
            [fd, out] {
                close(fd);
                const std::string bytes = testing_support::readFile(out);
                EXPECT_EQ(bytes.compare(0, 6, "before"), 0);
                return bytes.substr(6);
            },
            [] {},
            {"log.wav"}};
}

// /dev/stdout into a pipe: as root it once became a regular file.
Arrival devStdoutPipe(Targets&) {
    auto drain = std::make_shared<Drain>();
    const std::string before = linkText("/dev/stdout");
    return {"/dev/stdout",
            drain->writeEnd(),
            [drain] { return drain->finish(); },
            [before] {
                EXPECT_TRUE(S_ISLNK(statOf("/dev/stdout", false).st_mode));
                EXPECT_EQ(linkText("/dev/stdout"), before);
            },
            {}};
}

// /dev/stdout with standard output a file: written straight into it, as with -.
Arrival devStdoutFile(Targets& t) {
    const std::string out = static_cast<OutputKinds&>(t).at("captured.wav");
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return {"/dev/stdout",
            fd,
            [fd, out] {
                close(fd);
                return testing_support::readFile(out);
            },
            [] { EXPECT_TRUE(S_ISLNK(statOf("/dev/stdout", false).st_mode)); },
            {"captured.wav"}};
}

// A file removed from its folder while the test holds it open: only its link in /proc leads to
// it, so it is written straight into.
Arrival fileOnlyInProc(Targets& t) {
    const std::string name = static_cast<OutputKinds&>(t).at("gone.wav");
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(write(fd, "an earlier render, longer than the header", 42), 42);
    unlink(name.c_str());
    const std::string link = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
    return {link,
            -1,
            [fd] {
                std::string bytes;
                char buffer[65536];
                for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, bytes.size())) > 0;)
                    bytes.append(buffer, static_cast<size_t>(n));
                close(fd);
                return bytes;
            },
            [] {},
            {}};
}

const TargetCase kTargetCases[] = {
    {"NewFile", false, false, newFile},
    {"ExistingFileKeepsItsMode", false, false, existingFile},
    {"ExistingFileKeepsItsOwner", true, false, existingFileOfAnotherOwner},
    {"LinkChainUpdatesItsFile", false, false, linkChain},
    {"LinkToAFileNotThereYet", false, false, linkToNothingYet},
    {"Fifo", false, true, fifo},
    {"CharacterDevice", true, false, nullDevice},
    {"Terminal", false, true, terminal},
    {"StandardOutputPipe", false, true, standardOutputPipe},
    {"StandardOutputFile", false, false, standardOutputFile},
    {"StandardOutputAppending", false, true, standardOutputAppending},
    {"DevStdoutPipe", false, true, devStdoutPipe},
    {"DevStdoutFile", false, false, devStdoutFile},
    {"FileOnlyReachableThroughProc", false, false, fileOnlyInProc},
};

INSTANTIATE_TEST_SUITE_P(Outputs, OutputKinds, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Into a pipe: formats that finish their header by seeking back are refused before anything is
// written, the others arrive whole.
struct StreamCase {
    const char* name;
    int inputFormat;
    int rate;
    std::vector<std::string> options;
    int expectedFormat;  // 0: refused
    bool lossless;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamedFormats : public Targets, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamedFormats, ArriveWholeOrAreRefused) {
    const StreamCase& c = GetParam();
    writeAudio(path("in"), c.inputFormat, 2, c.rate, testSignal(2, kFrames, 4));
    Drain drain;
    const Outcome r = runOn(render(path("in"), "-", c.options), -1, drain.writeEnd());
    const std::string bytes = drain.finish();
    if (!c.expectedFormat) {
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find("cannot be written into a pipe"), std::string::npos) << r.err;
        EXPECT_EQ(bytes, "") << "nothing written";
        return;
    }
    ASSERT_EQ(r.code, 0) << r.err;
    const Audio in = readAudio(path("in")), out = decode(bytes);
    EXPECT_EQ(out.info.format, c.expectedFormat) << std::hex << out.info.format;
    EXPECT_EQ(out.info.samplerate, c.rate);
    ASSERT_EQ(out.frames(), kFrames);
    if (c.lossless) {
        EXPECT_TRUE(out.samples == in.samples) << "not the input's samples";
    }
}

const StreamCase kStreamCases[] = {
    {"Wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, {}, SF_FORMAT_WAV | SF_FORMAT_PCM_24, true},
    {"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, true},
    {"WavUnsigned8Bit",
     SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
     8000,
     {},
     SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
     true},
    {"Au16",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     44100,
     {"--format", "au"},
     SF_FORMAT_AU | SF_FORMAT_PCM_16,
     true},
    {"AuFloat",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     44100,
     {"--format", "au", "--bits", "float"},
     SF_FORMAT_AU | SF_FORMAT_FLOAT,
     true},
    {"Flac",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     44100,
     {"--format", "flac"},
     SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
     true},
    {"OggVorbis",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     44100,
     {"--format", "ogg"},
     SF_FORMAT_OGG | SF_FORMAT_VORBIS,
     false},
    {"Opus",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     48000,
     {"--format", "opus"},
     SF_FORMAT_OGG | SF_FORMAT_OPUS,
     false},
    {"AiffRefused", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {"--format", "aiff"}, 0, false},
    {"CafRefused", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {"--format", "caf"}, 0, false},
    {"W64Refused", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {"--format", "w64"}, 0, false},
    {"Rf64Refused", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {"--format", "rf64"}, 0, false},
    {"Mp3Refused", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {"--format", "mp3"}, 0, false},
    {"WavAdpcmRefused", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 44100, {}, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Formats, StreamedFormats, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever a plug-in prints on standard output goes to standard error, not into the audio.
TEST_F(Targets, PluginChatterStaysOutOfTheAudioOnStandardOutput) {
    Drain drain;
    const Outcome r = runOn(render(path("in.wav"), "-"), -1, drain.writeEnd(),
                            {"BRAKVANE_PROBE_LOG=/dev/stdout"});
    ASSERT_EQ(r.code, 0) << r.err;
    expectTheInput(decode(drain.finish()));
    EXPECT_NE(r.err.find("\nblock 512 "), std::string::npos) << r.err;
}

// What a header of ours looks like, from the published layout: a stream of unknown length.
std::string streamedWav(const Audio& a) {
    std::string h = "RIFF\xFF\xFF\xFF\xFFWAVEfmt ";
    auto add = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    add(16, 4);
    add(1, 2);
    add(2, 2);
    add(44100, 4);
    add(44100 * 4, 4);
    add(4, 2);
    add(16, 2);
    h += "data\xFF\xFF\xFF\xFF";
    for (float s : a.samples) add(static_cast<uint32_t>(static_cast<int32_t>(s * 32768.0f)), 2);
    return h;
}

struct InputCase {
    const char* name;
    enum class Via { standardInputPipe, standardInputFile, streamOfUnknownLength, fifo } via;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class InputKinds : public Targets, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputKinds, GiveTheWholeInput) {
    using Via = InputCase::Via;
    const Via via = GetParam().via;
    const std::string bytes = via == Via::streamOfUnknownLength
                                  ? streamedWav(input)
                                  : testing_support::readFile(path("in.wav"));
    Outcome r;
    if (via == Via::fifo) {
        ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
        std::thread writer([&] {
            const int fd = open(path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            close(fd);
        });
        r = run(render(path("fifo"), path("out.wav")));
        if (const int fd = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
            close(fd);  // lets a writer go whose reader never came
        writer.join();
    } else if (via == Via::standardInputFile) {
        const int fd = open(path("in.wav").c_str(), O_RDONLY | O_CLOEXEC);
        r = runOn(render("-", path("out.wav")), fd, -1);
        close(fd);
    } else {
        Feed feed(bytes);
        r = runOn(render("-", path("out.wav")), feed.readEnd(), -1);
    }
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no warning: a stream's header cannot know its length";
    const Audio out = readAudio(path("out.wav"));
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    expectTheInput(out);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputKinds,
    ::testing::Values(InputCase{"StandardInputPipe", InputCase::Via::standardInputPipe},
                      InputCase{"StandardInputFile", InputCase::Via::standardInputFile},
                      InputCase{"StreamOfUnknownLength", InputCase::Via::streamOfUnknownLength},
                      InputCase{"Fifo", InputCase::Via::fifo}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Targets, StandardInputATerminalIsRefused) {
    Terminal term;
    if (term.name().empty()) GTEST_SKIP() << "this machine has no pseudo-terminals";
    const Outcome r = runOn(render("-", path("out.wav")), term.side(), -1);
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("standard input: cannot read: is a terminal"), std::string::npos) << r.err;
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"in.wav"});
}

TEST_F(Targets, PictureOfAStreamIsRefused) {
    Feed feed(testing_support::readFile(path("in.wav")));
    const Outcome r =
        runOn(render("-", path("out.wav"), {"--plot", path("p.png")}), feed.readEnd(), -1);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("--plot " + path("p.png")), std::string::npos) << r.err;
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"in.wav"});
}

// The pipe of the report, through sox at both ends.
TEST_F(Targets, SoxPipeThroughStandardInputAndOutput) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed (scripts/install-deps.sh installs it)";
    const std::string script = state.path() + "/pipe.sh", err = state.path() + "/err";
    std::ofstream(script) << "sox '" << path("in.wav") << "' -t wav - | "
                          << testing_support::shellCommand(BRAKVANE_RENDER)
                          << " --plugin '" PROBE_PLUGIN "' --no-dither - - | sox -t wav - '"
                          << path("out.wav") << "'\n";
    const int status = std::system(("bash -o pipefail '" + script + "' 2>'" + err + "'").c_str());
    ASSERT_EQ(status, 0) << testing_support::readFile(script) << testing_support::readFile(err);
    expectTheInput(readAudio(path("out.wav")));
    EXPECT_NE(testing_support::readFile(err).find("-: 3000 frames"), std::string::npos)
        << "the summary on standard error";
}

// An output that is the input, by any name, is refused before anything is read or written.
struct SameCase {
    const char* name;
    std::vector<std::string> args;  // {in} is in.wav, {dir} the folder
    const char* standardInput;      // a file of the folder, or none
    const char* standardOutput;     // a file of the folder, appended to, or none
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class SameFile : public Targets, public ::testing::WithParamInterface<SameCase> {};

TEST_P(SameFile, IsRefusedAndTheInputStays) {
    const SameCase& c = GetParam();
    ASSERT_EQ(symlink("in.wav", path("link.wav").c_str()), 0);
    ASSERT_EQ(symlink("link.wav", path("link2.wav").c_str()), 0);
    ASSERT_EQ(link(path("in.wav").c_str(), path("hard.wav").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    const std::string before = testing_support::readFile(path("in.wav"));
    const std::vector<std::string> folder = listFolder(dir.path());
    std::vector<std::string> args = {"--plugin", PROBE_PLUGIN, "--no-dither"};
    for (std::string a : c.args) {
        for (size_t at; (at = a.find("{dir}")) != std::string::npos;) a.replace(at, 5, dir.path());
        args.push_back(a);
    }
    const int in = c.standardInput ? open(path(c.standardInput).c_str(), O_RDONLY | O_CLOEXEC) : -1;
    const int out = c.standardOutput
                        ? open(path(c.standardOutput).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)
                        : -1;
    const Outcome r = runOn(args, in, out);
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("is the same file as"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(testing_support::readFile(path("in.wav")), before);
    EXPECT_EQ(listFolder(dir.path()), folder);
}

const SameCase kSameCases[] = {
    {"SameName", {"{dir}/in.wav", "{dir}/in.wav"}, nullptr, nullptr},
    {"OtherSpelling", {"{dir}/in.wav", "{dir}/./sub/../in.wav"}, nullptr, nullptr},
    {"OutputLinksToTheInput", {"{dir}/in.wav", "{dir}/link2.wav"}, nullptr, nullptr},
    {"InputIsALinkToTheOutput", {"{dir}/link.wav", "{dir}/in.wav"}, nullptr, nullptr},
    {"HardLink", {"{dir}/in.wav", "{dir}/hard.wav"}, nullptr, nullptr},
    {"StandardInputIsTheOutput", {"-", "{dir}/in.wav"}, "in.wav", nullptr},
    {"StandardOutputIsTheInput", {"{dir}/in.wav", "-"}, nullptr, "in.wav"},
    {"PictureIsTheInput",
     {"--plot", "{dir}/in.wav", "{dir}/in.wav", "{dir}/out.wav"},
     nullptr,
     nullptr},
    {"FifoBothWays", {"{dir}/fifo", "{dir}/fifo"}, nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, SameFile, ::testing::ValuesIn(kSameCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render_test
