// Every kind of bad input: a non-zero exit code of its own, one line naming the culprit, and no
// file written or changed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "RendererSupport.h"

namespace render_test {
namespace {

struct BadCase {
    const char* name;
    std::vector<std::string> args;  // {in} a good input, {out} an existing output, {dir} the folder
    int code;
    std::string culprit;  // the word the message names; placeholders allowed
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public RendererTest, public ::testing::WithParamInterface<BadCase> {
protected:
    std::string expand(std::string s) const {
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{in}", path("in.wav")},
              {"{out}", path("out.wav")},
              {"{text}", path("notes.txt")},
              {"{dir}", dir.path()}})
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
    const std::vector<std::string> before = listFolder(dir.path());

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
    EXPECT_EQ(testing_support::readFile(path("out.wav")), "an earlier render");
}

const BadCase kBadCases[] = {
    {"MissingInput", {"/nonexistent/in.wav", "{out}"}, 3, "/nonexistent/in.wav"},
    {"InputIsAFolder", {"{dir}", "{out}"}, 3, "{dir}"},
    {"InputNotAudio", {"{text}", "{out}"}, 3, "{text}"},
    {"UnknownProgramName",
     {"--program", "Nope", "{in}", "{out}"},
     8,
     "Nope: no program of that name; the programs are Scr1, Funky, Scram, ZebPres, LFOla, Woaww, "
     "Morvo, viril, Bloody, Crush, Drastic, Stnth, Junglize, Distorted, LFOCrush, Sweep"},
    {"UnknownProgramNumber", {"--program", "16", "{in}", "{out}"}, 8, "16"},
    {"UnknownParameterName",
     {"--set", "Cutoff=0.5", "{in}", "{out}"},
     8,
     "Cutoff: no parameter of that name; the parameters are Freq, Q, Sens, Freq Alt, Bit Crusher, "
     "Modulation, Filter Type, Sync, LFO Multiple, Beat, Reverse Env, Attack, Release, Volume, "
     "Midi Activity, Midi Note Range, LFO Effect, LFO Rate, Env Out, Env Effect, Spare, VU Left, "
     "VU Right, Scr Dry, Scr Wet, Mix, Output"},
    {"ParameterNameOfTwo",
     {"--plugin", PROBE_PLUGIN, "--set", "to ne=0.5", "{in}", "{out}"},
     8,
     "to ne: more than one parameter of that name: Tone, T one"},
    {"UnknownParameterIndex", {"--set", "27=0.5", "{in}", "{out}"}, 8, "27"},
    {"ValueNotANumber", {"--set", "Freq=loud", "{in}", "{out}"}, 2, "loud"},
    {"ValueOutOfRange", {"--set", "Freq=1.5", "{in}", "{out}"}, 2, "1.5"},
    {"TempoNotANumber", {"--tempo", "fast", "{in}", "{out}"}, 2, "fast"},
    {"BlockNotANumber", {"--block", "big", "{in}", "{out}"}, 2, "big"},
    {"UnknownOption", {"--loud", "{in}", "{out}"}, 2, "--loud"},
    {"MissingOutput", {"{in}"}, 2, "OUTPUT"},
    {"BitsTheFormatLacks", {"--bits", "float", "{in}", "{dir}/out.flac"}, 2, "float"},
    {"OutputFolderMissing", {"{in}", "/nonexistent/out.wav"}, 4, "/nonexistent/out.wav"},
    {"OutputIsAFolder", {"{in}", "{dir}"}, 4, "{dir}"},
    {"PictureFolderMissing",
     {"--plot", "/nonexistent/p.png", "{in}", "{out}"},
     4,
     "/nonexistent/p.png"},
    {"DemoFolderIsAFile", {"--demo", "{text}"}, 4, "{text}"},
    {"PluginDoesNotLoad", {"--plugin", "{text}", "{in}", "{out}"}, 5, "{text}"},
    {"PluginMissing",
     {"--plugin", "/nonexistent/plugin.so", "--list"},
     5,
     "/nonexistent/plugin.so"},
    {"PluginWithoutEntry", {"--plugin", NO_ENTRY_LIBRARY, "{in}", "{out}"}, 6, NO_ENTRY_LIBRARY},
    {"PluginReturnsNull", {"--plugin", NULL_PLUGIN, "{in}", "{out}"}, 7, NULL_PLUGIN},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stopped half-way, the render leaves the earlier output as it was and no temporary file.
TEST_F(RendererTest, InterruptedRenderLeavesTheEarlierOutput) {
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, testSignal(1, 4800, 2));
    std::ofstream(path("out.ogg")) << "an earlier render";
    const std::vector<std::string> before = listFolder(dir.path());
    // An hour of tail into Ogg Vorbis: far longer than it takes to stop it.
    const pid_t pid = start({"--plugin", PROBE_PLUGIN, "--tail", "3600", "--block", "64",
                             path("in.wav"), path("out.ogg")});
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (listFolder(dir.path()) == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(listFolder(dir.path()), before) << "the temporary file never appeared";
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(testing_support::readFile(state.path() + "/stderr").find("interrupted"),
              std::string::npos);
    EXPECT_EQ(listFolder(dir.path()), before);
    EXPECT_EQ(testing_support::readFile(path("out.ogg")), "an earlier render");
}

}  // namespace
}  // namespace render_test
