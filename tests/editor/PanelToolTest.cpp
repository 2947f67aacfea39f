// brakvane-panel run as a process: the picture it writes is the editor's own for the settings
// given, and wrong arguments are refused with a reason. The manual's picture is its output.
#include <sys/wait.h>

#include <cstdio>

#include "EditorSupport.h"

using namespace editor_test;

namespace {

// The status is the exit code, or -1 when the run could not be started or did not exit normally.
// The output holds stdout and stderr together.
struct ToolRun {
    int status;
    std::string output;
};

// The arguments reach the shell unquoted, so it splits them at spaces. Stderr is merged into the
// pipe so that a test can search the reason for a refusal.
ToolRun panel(const std::string& arguments) {
    const std::string command =
        testing_support::shellCommand(BRAKVANE_PANEL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, ""};
    if (!pipe) return run;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    // The output is read to its end first, so the process is never left blocked on a full pipe or
    // cut off while writing.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Each test gets a new fixture and so its own folder, while out() names the same file throughout
// one test.
class PanelToolTest : public ::testing::Test {
protected:
    std::string out() const { return dir.path() + "/panel.png"; }
    testing_support::TempDir dir;
};

}  // namespace

TEST_F(PanelToolTest, WritesTheEditorsPictureForTheProgramAndSettingsGiven) {
    const ToolRun run = panel(
        "--program 3 --set Beat=0.55 --set 0=0.9 --set kscramblewet=1 "
        "--set kSync=0 --set LFORATE=0.8 " +
        out());
    ASSERT_EQ(run.status, 0) << run.output;
    Effect fx;
    fx.effect().setProgram(3);
    // The same settings in the command line's order, after the program: order matters because one
    // parameter can set others, as kSync at 1 does with the LFO rate.
    for (auto [index, value] : std::vector<std::pair<int32_t, float>>{
             {kBeat, 0.55f}, {kFreq, 0.9f}, {kScrambleWet, 1.0f}, {kSync, 0.0f}, {kLfoRate, 0.8f}})
        fx.effect().setParameter(index, value);
    fx.open();
    fx.idle();
    // 0.55 shows as step 3 of 6, so 0.5, and 0.5 x 62 is frame 31.
    EXPECT_EQ(fx.shownFrames()[layout::rowOf(kBeat)], 31);  // the step of 0.55, 1/8
    EXPECT_EQ(difference(readPng(out()), fx.picture()), "");

    // Without options the picture must match a newly made effect. This run overwrites the first
    // picture.
    ASSERT_EQ(panel(out()).status, 0);
    Effect first;
    first.open();
    first.idle();
    EXPECT_EQ(difference(readPng(out()), first.picture()), "");
}

TEST_F(PanelToolTest, RefusesWhatItCannotDo) {
    // The first numbers past the programs and the parameters.
    const std::string noProgram = std::to_string(kNumPrograms);
    const std::string noParameter = std::to_string(kNumParams);
    // Status 2 goes with wrong arguments, 1 with a file that cannot be written.
    const struct {
        std::string arguments;
        int status;
        std::string says;
    } cases[] = {
        {"", 2, "no output file"},
        {"--program " + noProgram + " OUT", 2, "no program " + noProgram},
        {"--program 1.5 OUT", 2, "no program 1.5"},
        {"--program", 2, "missing value after --program"},
        {"--set Nope=1 OUT", 2, "no parameter Nope"},
        {"--set " + noParameter + "=1 OUT", 2, "no parameter " + noParameter},
        {"--set Freq OUT", 2, "--set needs NAME=VALUE"},
        {"--set Freq=loud OUT", 2, "not a number: loud"},
        {"--loud OUT", 2, "unknown option --loud"},
        {"OUT OUT", 2, "more than one output file"},
        {"/no/such/folder/panel.png", 1, "cannot write /no/such/folder/panel.png"},
    };
    for (const auto& c : cases) {
        std::string arguments = c.arguments;
        for (size_t at; (at = arguments.find("OUT")) != std::string::npos;)
            arguments.replace(at, 3, out());
        const ToolRun run = panel(arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
        // The folder starts empty, so a file here would come from a refused run.
        EXPECT_EQ(std::fopen(out().c_str(), "rb"), nullptr) << c.arguments;
    }
}

TEST_F(PanelToolTest, TheManualsPictureIsProgramZeroAsTheEditorDrawsIt) {
    Effect fx;
    fx.open();
    fx.idle();
    EXPECT_EQ(difference(readPng(BRAKVANE_SOURCE_DIR "/docs/editor.png"), fx.picture()), "")
        << "regenerate it: brakvane-panel docs/editor.png";
}
