// Several inputs in one call, -o DIR: each file as it would be rendered alone, named after its
// input; what a failing input does to the others; names that would meet refused up front.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "RendererSupport.h"

namespace render_test {
namespace {

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

class Batch : public RendererTest {
protected:
    void SetUp() override {
        for (const char* folder : {"in", "in/sub", "out", "alone"})
            ASSERT_EQ(mkdir(path(folder).c_str(), 0777), 0) << folder;
        writeAudio(path("in/a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                   testSignal(2, 3000, 1));
        writeAudio(path("in/b.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000,
                   testSignal(1, 2000, 2));
        writeAudio(path("in/c.aif"), SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 22050,
                   testSignal(2, 1000, 3));
        writeAudio(path("in/noext"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 8000,
                   testSignal(2, 500, 4));
        writeAudio(path("in/sub/a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                   testSignal(2, 700, 5));
        std::ofstream(path("in/notes.txt")) << "not audio\n";
    }

    std::string expand(std::string s) const {
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{in}", path("in")}, {"{out}", path("out")}})
            for (size_t at; (at = s.find(key)) != std::string::npos;)
                s.replace(at, key.size(), value);
        return s;
    }

    Outcome batch(const std::vector<std::string>& args) const {
        std::vector<std::string> full = {"--plugin", PROBE_PLUGIN};
        for (const std::string& a : args) full.push_back(expand(a));
        return run(full);
    }
};

struct NamingCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> written;  // the inputs' outputs, in the order given
    std::vector<int> formats;
    int64_t frames;  // all of them
};

void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }

class Naming : public Batch, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(Naming, WritesEachInputIntoTheFolderAsItWouldAlone) {
    const NamingCase& c = GetParam();
    const std::vector<std::string> inputs = {"a.wav", "b.flac", "c.aif", "noext"};
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "{out}"});
    for (const std::string& input : inputs) args.push_back("{in}/" + input);
    const Outcome r = batch(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");

    std::vector<std::string> sorted = c.written;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listFolder(path("out")), sorted);
    const std::vector<std::string> summary = lines(r.out);
    ASSERT_EQ(summary.size(), inputs.size() + 1) << r.out;
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(c.written[i]);
        const std::string out = path("out/" + c.written[i]);
        EXPECT_TRUE(startsWith(summary[i], out + ": ")) << summary[i];
        EXPECT_EQ(readAudio(out).info.format, c.formats[i]) << std::hex << c.formats[i];
        // The same bytes as the input rendered alone to a file of that name.
        std::vector<std::string> alone = {"--plugin", PROBE_PLUGIN};
        alone.insert(alone.end(), c.options.begin(), c.options.end());
        alone.insert(alone.end(), {path("in/" + inputs[i]), path("alone/" + c.written[i])});
        ASSERT_EQ(run(alone).code, 0);
        EXPECT_TRUE(testing_support::readFile(out) ==
                    testing_support::readFile(path("alone/" + c.written[i])));
    }
    EXPECT_TRUE(startsWith(summary.back(), "4 of 4 files written into " + path("out") + ": " +
                                               std::to_string(c.frames) + " frames, "))
        << summary.back();
    EXPECT_NE(summary.back().find(", peak "), std::string::npos) << summary.back();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Naming,
    ::testing::Values(
        NamingCase{"ByTheInputs",
                   {},
                   {"a.wav", "b.flac", "c.aif", "noext.wav"},
                   {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                    SF_FORMAT_AIFF | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                   3000 + 2000 + 1000 + 500},
        NamingCase{"ByTheFormat",
                   {"--format", "FLAC", "--no-dither"},
                   {"a.flac", "b.flac", "c.flac", "noext.flac"},
                   {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                    SF_FORMAT_FLAC | SF_FORMAT_PCM_24, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                   3000 + 2000 + 1000 + 500},
        NamingCase{"AtARate",
                   {"--rate", "48000", "--bits", "24"},
                   {"a.wav", "b.flac", "c.aif", "noext.wav"},
                   {SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                    SF_FORMAT_AIFF | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                   // Each input's length at 48 kHz, rounded.
                   3265 + 2000 + 2177 + 3000}),
    [](const auto& info) { return std::string(info.param.name); });

// What goes wrong: the exit status, the lines on standard error and what the folder holds after.
struct BatchFailure {
    const char* name;
    std::vector<std::string> args;  // {in} the inputs' folder, {out} the output folder
    int code;
    std::vector<std::string> culprits;  // one line on standard error naming each
    std::vector<std::string> written;   // in {out} afterwards
    const char* summary;                // how the last line of standard output starts, if any
};

void PrintTo(const BatchFailure& c, std::ostream* os) { *os << c.name; }

class Failures : public Batch, public ::testing::WithParamInterface<BatchFailure> {};

TEST_P(Failures, TellWhatFailedAndKeepWhatWasWritten) {
    const BatchFailure& c = GetParam();
    ASSERT_EQ(mkdir(path("out/b.flac").c_str(), 0777), 0);  // an output that cannot be written
    const std::string input = testing_support::readFile(path("in/a.wav"));

    const Outcome r = batch(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    const std::vector<std::string> errors = lines(r.err);
    ASSERT_EQ(errors.size(), c.culprits.size()) << r.err;
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_TRUE(startsWith(errors[i], "brakvane-render: ")) << errors[i];
        EXPECT_NE(errors[i].find(expand(c.culprits[i])), std::string::npos)
            << "names " << expand(c.culprits[i]) << ": " << errors[i];
    }
    std::vector<std::string> written = c.written;
    written.push_back("b.flac");
    std::sort(written.begin(), written.end());
    EXPECT_EQ(listFolder(path("out")), written);
    EXPECT_TRUE(testing_support::readFile(path("in/a.wav")) == input) << "an input changed";
    if (*c.summary) {
        const std::vector<std::string> out = lines(r.out);
        ASSERT_FALSE(out.empty());
        EXPECT_TRUE(startsWith(out.back(), expand(c.summary))) << out.back();
    } else {
        EXPECT_EQ(r.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        // Each of these concerns one input only: the others are written.
        BatchFailure{
            "UnreadableInputsAreSkipped",
            {"-o", "{out}", "{in}/a.wav", "{in}/missing.wav", "{in}/notes.txt", "{in}/c.aif"},
            3,
            {"{in}/missing.wav", "{in}/notes.txt"},
            {"a.wav", "c.aif"},
            "2 of 4 files written into {out}: "},
        BatchFailure{"UnwritableOutputIsSkipped",
                     {"-o", "{out}", "{in}/a.wav", "{in}/b.flac", "{in}/c.aif"},
                     4,
                     {"{out}/b.flac"},
                     {"a.wav", "c.aif"},
                     "2 of 3 files written into {out}: "},
        BatchFailure{"FirstFailureGivesTheStatus",
                     {"-o", "{out}", "{in}/b.flac", "{in}/missing.wav", "{in}/a.wav"},
                     4,
                     {"{out}/b.flac", "{in}/missing.wav"},
                     {"a.wav"},
                     "1 of 3 files written into {out}: "},
        // These stop the run before anything is written.
        BatchFailure{"SameNameFromTwoFolders",
                     {"-o", "{out}", "{in}/a.wav", "{in}/c.aif", "{in}/sub/a.wav"},
                     2,
                     {"{out}/a.wav"},
                     {},
                     ""},
        BatchFailure{"SameNameByTheFormat",
                     {"--format", "aiff", "-o", "{out}", "{in}/c.aif", "{in}/sub/c.wav"},
                     2,
                     {"{out}/c.aiff"},
                     {},
                     ""},
        BatchFailure{"SameInputTwice",
                     {"-o", "{out}", "{in}/c.aif", "{in}/c.aif"},
                     2,
                     {"{in}/c.aif"},
                     {},
                     ""},
        BatchFailure{"OutputIsAnInput",
                     {"-o", "{in}", "{in}/c.aif", "{in}/a.wav"},
                     2,
                     {"{in}/c.aif"},
                     {},
                     ""},
        BatchFailure{"PluginDoesNotLoad",
                     {"--plugin", "{in}/notes.txt", "-o", "{out}", "{in}/a.wav", "{in}/c.aif"},
                     5,
                     {"{in}/notes.txt"},
                     {},
                     ""},
        BatchFailure{"UnknownParameter",
                     {"--set", "loudness=1", "-o", "{out}", "{in}/a.wav", "{in}/c.aif"},
                     8,
                     {"loudness"},
                     {},
                     ""},
        BatchFailure{
            "UnknownFormat", {"--format", "xyz", "-o", "{out}", "{in}/a.wav"}, 2, {"xyz"}, {}, ""},
        BatchFailure{
            "FolderMissing", {"-o", "{out}/none", "{in}/a.wav"}, 4, {"{out}/none"}, {}, ""},
        BatchFailure{
            "FolderIsAFile", {"-o", "{in}/a.wav", "{in}/c.aif"}, 4, {"{in}/a.wav"}, {}, ""},
        BatchFailure{"NoInputs", {"-o", "{out}"}, 2, {"INPUT"}, {}, ""},
        BatchFailure{
            "StandardInputHasNoName", {"-o", "{out}", "{in}/a.wav", "-"}, 2, {"(-)"}, {}, ""},
        BatchFailure{"SavesAreForOneRender",
                     {"--save-preset", "{out}/p.fxp", "-o", "{out}", "{in}/a.wav"},
                     2,
                     {"--save-preset"},
                     {},
                     ""},
        BatchFailure{"PlotIsForOneRender",
                     {"--plot", "{out}/p.png", "-o", "{out}", "{in}/a.wav"},
                     2,
                     {"--plot"},
                     {},
                     ""},
        BatchFailure{"SeveralInputsWithoutAFolder",
                     {"{in}/a.wav", "{in}/c.aif", "{out}/x.wav"},
                     2,
                     {"-o DIR"},
                     {},
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render_test
