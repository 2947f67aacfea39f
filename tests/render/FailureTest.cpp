// Every kind of bad input: a non-zero exit code of its own, one line naming the culprit, and no
// file written or changed; inputs cut short; signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "ParameterTable.h"
#include "RendererSupport.h"

namespace render_test {
namespace {

struct BadCase {
    const char* name;
    // {in} a good input, {out} an existing output, {dir} the folder, {readonly} an existing
    // output without write permission and {readonlylink} a link to it, {cut} a WAV file cut
    // short; {programs} and {parameters} the plug-in's names in order, {noprogram} and
    // {noparameter} the first numbers past them
    std::vector<std::string> args;
    int code;
    std::string culprit;  // the word the message names; placeholders allowed
};

// Every file of a folder and its bytes.
std::map<std::string, std::string> contents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : listFolder(folder))
        files[name] = testing_support::readFile(folder + "/" + name);
    return files;
}

// Half of a 2000-frame WAV file, its header unchanged.
void writeCutShort(const std::string& path) {
    writeAudio(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, testSignal(2, 2000, 3));
    ASSERT_EQ(truncate(path.c_str(), 44 + 1000 * 4), 0);
}

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The names of the programs and of the parameters in index order, as the tables give them.
std::string programNames() {
    std::string names;
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        const char* name = kDefaultProgramName;
        for (const FactoryPreset& preset : kFactoryPresets)
            if (preset.program == p) name = preset.name;
        names += (p ? ", " : "") + std::string(name);
    }
    return names;
}

std::string parameterNames() {
    std::string names;
    for (const ParameterRow& row : kParameters)
        names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}

class BadInput : public RendererTest, public ::testing::WithParamInterface<BadCase> {
protected:
    std::string expand(std::string s) const {
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{in}", path("in.wav")},
              {"{out}", path("out.wav")},
              {"{text}", path("notes.txt")},
              {"{readonly}", path("readonly.wav")},
              {"{readonlylink}", path("link.wav")},
              {"{cut}", path("cut.wav")},
              {"{dir}", dir.path()},
              {"{programs}", programNames()},
              {"{parameters}", parameterNames()},
              {"{noprogram}", std::to_string(kNumPrograms)},
              {"{noparameter}", std::to_string(kNumParams)}})
            for (size_t at; (at = s.find(key)) != std::string::npos;)
                s.replace(at, key.size(), value);
        return s;
    }
};

TEST_P(BadInput, ExitsWithItsCodeNamingTheCulpritAndWritesNothing) {
    const BadCase& c = GetParam();
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, testSignal(2, 2000, 2));
    std::ofstream(path("notes.txt")) << "not audio, not a plug-in\n";
    std::ofstream(path("out.wav")) << "an earlier render";
    // Root may write anything: only the mode bits say it is read-only.
    std::ofstream(path("readonly.wav")) << "a render to keep";
    ASSERT_EQ(chmod(path("readonly.wav").c_str(), 0444), 0);
    ASSERT_EQ(symlink("readonly.wav", path("link.wav").c_str()), 0);
    writeCutShort(path("cut.wav"));
    const std::vector<std::string> before = listFolder(dir.path());
    const std::map<std::string, std::string> bytes = contents(dir.path());

    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    const Outcome r = run(args);

    EXPECT_EQ(r.code, c.code) << r.err;
    const std::string culprit = expand(c.culprit);
    EXPECT_EQ(r.err.rfind("brakvane-render: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(culprit), std::string::npos) << "names " << culprit << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listFolder(dir.path()), before) << "a file appeared or vanished";
    EXPECT_EQ(contents(dir.path()), bytes) << "a file changed";
    EXPECT_EQ(testing_support::readFile(path("out.wav")), "an earlier render");
}

const BadCase kBadCases[] = {
    {"MissingInput", {"/nonexistent/in.wav", "{out}"}, 3, "/nonexistent/in.wav"},
    {"InputIsAFolder", {"{dir}", "{out}"}, 3, "{dir}"},
    {"InputNotAudio", {"{text}", "{out}"}, 3, "{text}"},
    {"UnknownProgramName",
     {"--program", "Nope", "{in}", "{out}"},
     8,
     "Nope: no program of that name; the programs are {programs}"},
    {"UnknownProgramNumber", {"--program", "{noprogram}", "{in}", "{out}"}, 8, "{noprogram}"},
    {"UnknownParameterName",
     {"--set", "Cutoff=0.5", "{in}", "{out}"},
     8,
     "Cutoff: no parameter of that name; the parameters are {parameters}"},
    {"ParameterNameOfTwo",
     {"--plugin", PROBE_PLUGIN, "--set", "to ne=0.5", "{in}", "{out}"},
     8,
     "to ne: more than one parameter of that name: Tone, T one"},
    {"UnknownParameterIndex", {"--set", "{noparameter}=0.5", "{in}", "{out}"}, 8, "{noparameter}"},
    {"ValueNotANumber", {"--set", "Freq=loud", "{in}", "{out}"}, 2, "loud"},
    {"ValueOutOfRange", {"--set", "Freq=1.5", "{in}", "{out}"}, 2, "1.5"},
    {"TempoNotANumber", {"--tempo", "fast", "{in}", "{out}"}, 2, "fast"},
    {"BlockNotANumber", {"--block", "big", "{in}", "{out}"}, 2, "big"},
    {"UnknownOption", {"--loud", "{in}", "{out}"}, 2, "--loud"},
    {"FlagWithAValue", {"--no-transport=1", "{in}", "{out}"}, 2, "--no-transport"},
    {"MissingOutput", {"{in}"}, 2, "OUTPUT"},
    {"BitsTheFormatLacks", {"--bits", "float", "{in}", "{dir}/out.flac"}, 2, "float"},
    {"ExtensionOfNoFormat",
     {"{in}", "{dir}/out.xyz"},
     2,
     ".xyz is no format it writes (it knows .wav .wave .aiff"},
    {"OutputReadOnly", {"{in}", "{readonly}"}, 4, "{readonly}: cannot write: is read-only"},
    {"OutputLinksToAReadOnlyFile", {"{in}", "{readonlylink}"}, 4, "readonly.wav is read-only"},
    {"PictureReadOnly", {"--plot", "{readonly}", "{in}", "{out}"}, 4, "is read-only"},
    {"CutShortUnderStrict", {"--strict", "{cut}", "{out}"}, 3, "ends after 1000 of the 2000"},
    {"BothOnStandardOutput", {"--plot", "-", "{in}", "-"}, 2, "only one can be -"},
    {"OutputFolderMissing", {"{in}", "/nonexistent/out.wav"}, 4, "/nonexistent/out.wav"},
    {"OutputIsAFolder", {"{in}", "{dir}"}, 4, "{dir}"},
    {"PictureFolderMissing",
     {"--plot", "/nonexistent/p.png", "{in}", "{out}"},
     4,
     "/nonexistent/p.png"},
    {"DemoFolderIsAFile", {"--demo", "{text}"}, 4, "{text}"},
    {"ThumbnailFolderIsAFile", {"--demo", "{dir}", "--thumbnails", "{text}"}, 4, "{text}"},
    {"ThumbnailsWithoutDemo", {"--thumbnails", "{dir}", "{in}", "{out}"}, 2, "--thumbnails"},
    {"PluginDoesNotLoad", {"--plugin", "{text}", "{in}", "{out}"}, 5, "{text}"},
    {"PluginMissing",
     {"--plugin", "/nonexistent/plugin.so", "--list"},
     5,
     "/nonexistent/plugin.so"},
    {"PluginWithoutEntry", {"--plugin", NO_ENTRY_LIBRARY, "{in}", "{out}"}, 6, NO_ENTRY_LIBRARY},
    {"PluginReturnsNull", {"--plugin", NULL_PLUGIN, "{in}", "{out}"}, 7, NULL_PLUGIN},
    {"PresetMissing", {"--preset", "/nonexistent/p.fxp", "{in}", "{out}"}, 9, "/nonexistent/p.fxp"},
    {"BankIsAFolder", {"--bank", "{dir}", "{in}", "{out}"}, 9, "{dir}"},
    {"PresetNotAProgramFile", {"--preset", "{text}", "--list"}, 9, "{text}"},
    {"PresetWithoutItsFile", {"--preset=", "{in}", "{out}"}, 2, "--preset"},
    {"SavedPresetFolderMissing",
     {"--save-preset", "/nonexistent/p.fxp", "{in}", "{out}"},
     4,
     "/nonexistent/p.fxp"},
    {"SavedBankIsAFolder", {"--save-bank", "{dir}"}, 4, "{dir}"},
    // The program files appear only with the render.
    {"RenderFailsSoNoProgramFileIsSaved",
     {"--save-preset", "{dir}/p.fxp", "--save-bank", "{dir}/b.fxb", "{in}", "/nonexistent/out.wav"},
     4,
     "/nonexistent/out.wav"},
    {"DemoWithAPreset", {"--demo", "{dir}/demo", "--preset", "{text}"}, 2, "--preset"},
    {"DemoSavingABank", {"--demo", "{dir}/demo", "--save-bank", "{dir}/b.fxb"}, 2, "--save-bank"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file cut short: rendered as far as it goes with one warning line giving both counts; under
// --strict refused, nothing written. Each format whose header says its length.
struct CutCase {
    const char* name;
    int format;
    int frameBytes;      // 0: compressed
    int64_t heldFrames;  // left after the cut of a compressed file
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutShort : public RendererTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutShort, RendersWhatItHoldsAndWarnsUnlessStrict) {
    const CutCase& c = GetParam();
    constexpr int64_t kFrames = 8000;
    writeAudio(path("whole"), c.format, 2, 44100, testSignal(2, kFrames, 6));
    const std::string whole = testing_support::readFile(path("whole"));
    const size_t cut = whole.size() * 6 / 10;
    std::ofstream(path("cut"), std::ios::binary) << whole.substr(0, cut);
    // The data comes last, after the header.
    const int64_t heldFrames =
        c.frameBytes ? (static_cast<int64_t>(cut) -
                        (static_cast<int64_t>(whole.size()) - kFrames * c.frameBytes)) /
                           c.frameBytes
                     : c.heldFrames;

    const Outcome r = run({"--plugin", PROBE_PLUGIN, "--no-dither", path("cut"), path("out.wav")});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string line = "brakvane-render: warning: " + path("cut") + ": ends after " +
                             std::to_string(heldFrames) + " of the " + std::to_string(kFrames) +
                             " frames its header declares";
    EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    const Audio held = readAudio(path("whole")), out = readAudio(path("out.wav"));
    ASSERT_EQ(out.frames(), heldFrames);
    for (int64_t i = 0; i < heldFrames * 2; ++i)
        ASSERT_EQ(out.samples[i], held.samples[i]) << "sample " << i;

    const std::vector<std::string> before = listFolder(dir.path());
    const Outcome strict =
        run({"--strict", "--plugin", PROBE_PLUGIN, path("cut"), path("strict.wav")});
    EXPECT_EQ(strict.code, 3) << strict.err;
    EXPECT_EQ(strict.err.find(line.substr(26)), 17u) << strict.err;
    EXPECT_EQ(listFolder(dir.path()), before) << "nothing written";
}

const CutCase kCutCases[] = {
    {"Wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, 0},
    {"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8, 0},
    {"Aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 4, 0},
    {"Au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 4, 0},
    {"Wave64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 6, 0},
    {"Rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 4, 0},
    // The decoder loses its sync in the block that was cut: the whole blocks before it.
    {"Flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0, 4096},
};

INSTANTIATE_TEST_SUITE_P(Formats, CutShort, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A header that says its length is unknown, as a stream's does, is no file cut short.
TEST_F(RendererTest, FileOfUnknownLengthIsNotCutShort) {
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, testSignal(2, 500, 1));
    std::string bytes = testing_support::readFile(path("in.wav"));
    for (size_t at : {4, 40}) bytes.replace(at, 4, "\xFF\xFF\xFF\xFF");
    std::ofstream(path("stream.wav"), std::ios::binary) << bytes;
    const Outcome r =
        run({"--strict", "--plugin", PROBE_PLUGIN, path("stream.wav"), path("out.wav")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readAudio(path("out.wav")).frames(), 500);
}

// Whether the process has its own handler for the signal yet (SigCgt of /proc/PID/status). An
// emulator running the renderer (a build for another processor) catches every signal itself
// from its start, so each case below also waits for a step that the renderer takes only after
// it has set its handlers.
bool catching(pid_t pid, int signal) {
    std::istringstream status(
        testing_support::readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    return false;
}

// Whether the process has the file mapped: a plug-in that it has loaded.
bool mapped(pid_t pid, const std::string& file) {
    return testing_support::readFile("/proc/" + std::to_string(pid) + "/maps").find(file) !=
           std::string::npos;
}

int bytesInPipe(int fd) {
    int bytes = -1;
    return ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// Stopped by a signal wherever it is, the render exits with the shell's code of that signal,
// leaves the earlier output as it was and no temporary file.
enum class Where { rendering, waitingForAFifoReader, waitingForInput, writingIntoAFullPipe };

struct SignalCase {
    const char* name;
    int signal;
    int code;
    Where where;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class Signals : public RendererTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Signals, StopTheRenderWithTheirCode) {
    const SignalCase& c = GetParam();
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, testSignal(1, 4800, 2));
    std::ofstream(path("out.ogg")) << "an earlier render";
    // An hour of tail: far longer than it takes to stop it.
    std::vector<std::string> args = {"--plugin", PROBE_PLUGIN, "--tail", "3600", "--block", "64"};
    int in = -1, out = -1;
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const int pipeRead = fds[0], pipeWrite = fds[1];  // never read while the renderer runs
    switch (c.where) {
        case Where::rendering: args.insert(args.end(), {path("in.wav"), path("out.ogg")}); break;
        case Where::waitingForAFifoReader:
            ASSERT_EQ(mkfifo(path("fifo.wav").c_str(), 0644), 0);
            args.insert(args.end(), {path("in.wav"), path("fifo.wav")});
            break;
        case Where::waitingForInput:  // from a writer that sends a header's start, then stays
            in = pipeRead;
            ASSERT_EQ(write(pipeWrite, "RIFF", 4), 4);
            args.insert(args.end(), {"-", path("out.ogg")});
            break;
        case Where::writingIntoAFullPipe:
            out = pipeWrite;
            args.insert(args.end(), {path("in.wav"), "-"});
            break;
    }
    char probe[PATH_MAX];
    ASSERT_NE(realpath(PROBE_PLUGIN, probe), nullptr);
    const std::vector<std::string> before = listFolder(dir.path());
    const pid_t pid = start(args, {}, in, out);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto ready = [&] {
        if (!catching(pid, c.signal)) return false;
        switch (c.where) {
            case Where::rendering: return listFolder(dir.path()) != before;  // its temporary file
            case Where::waitingForAFifoReader: return mapped(pid, probe);  // loaded before it opens
            case Where::waitingForInput: return bytesInPipe(pipeRead) == 0;  // read, waits for more
            case Where::writingIntoAFullPipe: return bytesInPipe(pipeRead) > 0;
        }
        return false;
    };
    while (!ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ready()) << "the render never reached the point where the signal is to come";
    // Into the full pipe: once it is full, the renderer waits in its write.
    if (c.where == Where::writingIntoAFullPipe)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, c.signal);
    const Outcome r = finish(pid, std::chrono::seconds(30));
    close(pipeRead);
    close(pipeWrite);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.err.rfind("brakvane-render: interrupted: ", 0), 0u) << r.err;
    if (c.where != Where::writingIntoAFullPipe) {
        EXPECT_EQ(listFolder(dir.path()), before);
        EXPECT_EQ(testing_support::readFile(path("out.ogg")), "an earlier render");
    }
}

const SignalCase kSignalCases[] = {
    {"InterruptWhileRendering", SIGINT, 130, Where::rendering},
    {"TerminateWhileRendering", SIGTERM, 143, Where::rendering},
    {"HangUpWhileRendering", SIGHUP, 129, Where::rendering},
    {"TerminateWhileWaitingForAFifoReader", SIGTERM, 143, Where::waitingForAFifoReader},
    {"InterruptWhileWaitingForInput", SIGINT, 130, Where::waitingForInput},
    {"TerminateWhileWritingIntoAFullPipe", SIGTERM, 143, Where::writingIntoAFullPipe},
};

INSTANTIATE_TEST_SUITE_P(Cases, Signals, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader that goes away ends the render with a message, not the silent death of SIGPIPE.
TEST_F(RendererTest, ReaderGoingAwayIsAnOutputFailure) {
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, testSignal(2, 500, 1));
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    const Outcome r =
        runOn({"--plugin", PROBE_PLUGIN, "--tail", "60", path("in.wav"), "-"}, -1, fds[1]);
    close(fds[1]);
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_EQ(r.err,
              "brakvane-render: standard output: cannot write: its reader went away (Broken "
              "pipe)\n");
}

}  // namespace
}  // namespace render_test
