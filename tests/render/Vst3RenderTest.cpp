// The renderer's VST 3 path against bundles we did not write (Debian's zam-plugins, which ship the
// same effects as VST 2 binaries too): the same blocks, transport and settings give the VST 2
// build's render byte for byte; programs and parameters by name and id; .vstpreset files saved,
// loaded back and refused.
#include <fstream>

#include "RendererSupport.h"

namespace render_test {
namespace {

const std::string kVst2Dir = THIRD_PARTY_VST_DIR;
const std::string kVst3Dir = THIRD_PARTY_VST3_DIR;

// One bare name selects both builds: "ZamEQ2" becomes ZamEQ2-vst.so in one directory and
// ZamEQ2.vst3 in the other. That lets a test case name its plug-in once.
std::string vst2(const std::string& name) { return kVst2Dir + "/" + name + "-vst.so"; }
std::string vst3(const std::string& name) { return kVst3Dir + "/" + name + ".vst3"; }

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a later run of the renderer opens it. Binary mode keeps the bytes exact.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
}

// Common ground for the plain and the parameterized tests below: a one-channel input, a run that
// must exit with 0, and a render that hands back the output's bytes for comparison.
class Vst3Render : public RendererTest {
protected:
    void SetUp() override {
        writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100,
                   testSignal(1, 40000, 7));
    }
    // Returns what the run printed to standard output. A failed run is recorded without stopping
    // the test, since ASSERT_EQ cannot be used in a function that returns a value.
    std::string succeed(const std::vector<std::string>& args) const {
        const Outcome r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
    // The output file's bytes after a render of in.wav into a float WAV.
    std::string render(const std::string& plugin, const std::vector<std::string>& settings,
                       const std::string& name) const {
        succeed(std::vector<std::string>{"-q", "--plugin", plugin, "--bits", "float"} + settings +
                std::vector<std::string>{path("in.wav"), path(name)});
        const std::string bytes = testing_support::readFile(path(name));
        // Two empty or header-only outputs would compare equal, so a size floor keeps the byte
        // comparisons from passing on nothing.
        EXPECT_GT(bytes.size(), 1000u) << name;
        return bytes;
    }
};

// One comparison: the bare plug-in name, turned into two paths by vst2() and vst3(), and the
// options given unchanged to both runs.
struct SameRender {
    const char* plugin;
    std::vector<std::string> settings;
};

class Vst3MatchesVst2 : public Vst3Render, public ::testing::WithParamInterface<SameRender> {};

TEST_P(Vst3MatchesVst2, ByteForByte) {
    const SameRender& c = GetParam();
    const std::string two = render(vst2(c.plugin), c.settings, "vst2.wav");
    const std::string three = render(vst3(c.plugin), c.settings, "vst3.wav");
    EXPECT_TRUE(two == three) << "the VST 3 render differs from the VST 2 one";
}

// ZamDelay follows the host's tempo with Sync BPM on: the transport reaches it the same way. The
// values are exact in binary: the plug-in's VST 3 build turns a double into its plain value where
// the VST 2 one turns a float, so other values may differ in their last bits.
INSTANTIATE_TEST_SUITE_P(
    Zam, Vst3MatchesVst2,
    ::testing::Values(
        SameRender{"ZamEQ2", {}},
        SameRender{"ZamEQ2", {"--set", "Master Gain=0.6", "--set", "Boost/Cut L=0.75"}},
        SameRender{"ZamComp", {"--set", "Threshold=0.2", "--set", "Makeup=0.4"}},
        SameRender{"ZamDelay", {"--set", "Time=0.3"}},
        SameRender{"ZamDelay", {"--set", "Sync BPM=1", "--tempo", "93", "--start-bar", "3"}},
        SameRender{"ZamDelay", {"--set", "Sync BPM=1", "--tempo", "77", "--block", "300"}},
        SameRender{"ZamDelay", {"--set", "Sync BPM=1", "--no-transport"}}));

TEST_F(Vst3Render, TheTransportAndTheSettingsAreHeard) {
    const std::string plugin = vst3("ZamDelay");
    const std::vector<std::string> sync = {"--set", "Sync BPM=1"};
    // Only the tempo differs between these two runs, so equal bytes would mean that the transport
    // never reached the plug-in. The comparisons between formats could not show that, as both
    // sides might ignore it alike.
    EXPECT_FALSE(render(plugin, sync + std::vector<std::string>{"--tempo", "140"}, "a.wav") ==
                 render(plugin, sync + std::vector<std::string>{"--tempo", "93"}, "b.wav"));
    const std::string eq = vst3("ZamEQ2");
    // The reference for the checks on the id, on the untouched settings and on the module path
    // below.
    const std::string byTitle = render(eq, {"--set", "Master Gain=0.6"}, "title.wav");
    // 13 is the id that the listing shows beside Master Gain, so both spellings must set the same
    // parameter.
    EXPECT_TRUE(render(eq, {"--set", "13=0.6"}, "id.wav") == byTitle) << "--set by id";
    // Shows that the setting changes the sound; if --set did nothing, title and id would agree as
    // well.
    EXPECT_FALSE(render(eq, {}, "plain.wav") == byTitle);
    EXPECT_FALSE(render(eq, {"--program", "CarvedBass"}, "program.wav") ==
                 render(eq, {"--program", "0"}, "zero.wav"));
    // The module file itself plays as its bundle does.
    const std::string module = eq + "/Contents/x86_64-linux/ZamEQ2.so";
    // Stops here with the path in the message if the bundle has no x86_64 Linux module, rather
    // than failing later inside the renderer.
    ASSERT_TRUE(std::ifstream(module).good()) << module;
    EXPECT_TRUE(render(module, {"--set", "Master Gain=0.6"}, "module.wav") == byTitle);
}

TEST_F(Vst3Render, ListsTheClassItsProgramsAndItsParameters) {
    const std::string out = succeed({"--list", "--plugin", vst3("ZamEQ2"), "--program", "2"});
    // The asterisk has to stand at program 2 because the run selected it. For the class id only
    // the label is checked here; the preset test compares its value with a saved file.
    for (const char* line :
         {"name        ZamEQ2\n", "class id    ", "category    Fx|EQ", "outputs     1\n",
          "Programs (4, * current)\n", "*   2  CarvedGuitar\n", "        13  Master Gain"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    // An unknown title exits with 8, and the message must mention Master Gain, a title that was
    // not asked for, so it has to name parameters the plug-in does have.
    const Outcome unknown = run({"--list", "--plugin", vst3("ZamEQ2"), "--set", "Loudness=1"});
    EXPECT_EQ(unknown.code, 8);
    EXPECT_NE(unknown.err.find("Master Gain"), std::string::npos) << unknown.err;
    // A number that is no parameter's id is refused with the same code as an unknown title.
    EXPECT_EQ(run({"--list", "--plugin", vst3("ZamEQ2"), "--set", "999=1"}).code, 8);
}

TEST_F(Vst3Render, PresetSavedAndLoadedGivesTheSameRender) {
    const std::string eq = vst3("ZamEQ2");
    const std::vector<std::string> settings = {"--program", "CarvedVox", "--set",
                                               "Master Gain=0.4"};
    const std::string plain = render(eq, settings, "plain.wav");
    EXPECT_TRUE(render(eq,
                       settings + std::vector<std::string>{"--save-preset", path("p.vstpreset")},
                       "saving.wav") == plain);
    const std::string file = testing_support::readFile(path("p.vstpreset"));
    // Fatal, because the substr calls below throw if they start past the end. The 48 bytes are 8
    // of magic and version, 32 of class id and 8 for the offset of the chunk list.
    ASSERT_GT(file.size(), 48u);
    // The length is spelled out because the literal holds zero bytes; without it the string would
    // end after "VST3\1", at 5 characters instead of 8.
    EXPECT_EQ(file.substr(0, 8), std::string("VST3\1\0\0\0", 8));
    // Bytes 8 to 39 hold the class id as text, and it must be the very text that --list prints.
    const std::string listing = succeed({"--list", "--plugin", eq});
    EXPECT_NE(listing.find("class id    " + file.substr(8, 32) + "\n"), std::string::npos)
        << file.substr(8, 32);
    EXPECT_NE(file.find("List"), std::string::npos);
    EXPECT_NE(file.find("Comp"), std::string::npos);

    EXPECT_TRUE(render(eq, {"--preset", path("p.vstpreset")}, "loaded.wav") == plain);
    // Saved without playing, the file is the same.
    const std::string out = succeed(
        std::vector<std::string>{"--plugin", eq, "--save-preset", path("q.vstpreset")} + settings);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // output begins with the file's path and the program's name.
    EXPECT_EQ(out.rfind(path("q.vstpreset") + ": program \"CarvedVox\", ", 0), 0u) << out;
    EXPECT_NE(out.find(" bytes of state\n"), std::string::npos) << out;
    // Byte equality means that the saved state depends on the settings alone and not on whether
    // audio has run through the plug-in.
    EXPECT_EQ(testing_support::readFile(path("q.vstpreset")), file);
}

// A refusal: the file's bytes from the saved one, and what the one line says.
struct Refused {
    const char* name;
    // A plain function pointer, so the lambdas in the table below must not capture anything.
    std::string (*damage)(const std::string& saved);
    const char* says;
};

// Each case damages a freshly saved, valid preset in one place, so the refusal can be put down to
// that one change.
class Vst3RefusedPresets : public Vst3Render, public ::testing::WithParamInterface<Refused> {};

TEST_P(Vst3RefusedPresets, ExitWith9AndWriteNothing) {
    const std::string eq = vst3("ZamEQ2");
    succeed({"--plugin", eq, "--save-preset", path("good.vstpreset")});
    const std::string damaged =
        GetParam().damage(testing_support::readFile(path("good.vstpreset")));
    writeBytes(path("bad.vstpreset"), damaged);
    const Outcome r = run(
        {"-q", "--plugin", eq, "--preset", path("bad.vstpreset"), path("in.wav"), path("out.wav")});
    EXPECT_EQ(r.code, 9) << r.err;
    // Exactly one line, holding both the file's path and the reason.
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(path("bad.vstpreset") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    // The refusal must come before the output file is created.
    EXPECT_FALSE(std::ifstream(path("out.wav")).good());
}

// Overwrites bytes in place and keeps the length as long as they fit before the end. With "0123"
// at 8, only the first four characters of the class id change. A position past the end throws
// std::out_of_range.
std::string setAt(std::string s, size_t at, const std::string& bytes) {
    s.replace(at, bytes.size(), bytes);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Files, Vst3RefusedPresets,
    ::testing::Values(
        Refused{"Short", [](const std::string& s) { return s.substr(0, 30); }, "too short"},
        Refused{"NotAPreset", [](const std::string& s) { return setAt(s, 0, "VST2"); },
                "not a .vstpreset"},
        Refused{"AnotherClass", [](const std::string& s) { return setAt(s, 8, "0123"); },
                "another plug-in"},
        Refused{"ListPastTheEnd",
                [](const std::string& s) { return setAt(s, 40, std::string("\xff\xff\0\0", 4)); },
                "chunk list"},
        Refused{"ChunkOutside",
                [](const std::string& s) {
                    // A list entry takes 20 bytes: a 4-byte id, an 8-byte offset and an 8-byte
                    // size. The last entry ends the file, so its offset starts 16 bytes before the
                    // end. Its low four bytes become 16777215, far beyond this small file.
                    return setAt(s, s.size() - 16, std::string("\xff\xff\xff\0", 4));
                },
                "outside"},
        Refused{"CutInTheList", [](const std::string& s) { return s.substr(0, s.size() - 4); },
                "chunk list"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Vst3Render, ProgramFilesOfTheOtherFormatAreRefused) {
    // Both files are valid for the plug-in that saved them, so the refusals below come from the
    // mismatch of format or class and not from a bad file.
    succeed({"--plugin", vst3("ZamEQ2"), "--save-preset", path("eq.vstpreset")});
    succeed({"--plugin", vst2("ZamEQ2"), "--save-preset", path("eq.fxp")});
    // Each args list keeps the plug-in's path at index 1 and the preset or bank file at index 3,
    // which the failure message relies on. The last case has the right format but the wrong
    // plug-in.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--plugin", vst3("ZamEQ2"), "--preset", path("eq.fxp")}, ".vstpreset files"},
        {{"--plugin", vst3("ZamEQ2"), "--save-preset", path("x.fxp")}, ".vstpreset files"},
        {{"--plugin", vst3("ZamEQ2"), "--save-bank", path("x.fxb")}, "no banks"},
        {{"--plugin", vst2("ZamEQ2"), "--preset", path("eq.vstpreset")}, ".fxp files"},
        {{"--plugin", vst2("ZamEQ2"), "--save-preset", path("x.vstpreset")}, ".fxp files"},
        {{"--plugin", vst3("ZamComp"), "--preset", path("eq.vstpreset")}, "another plug-in"},
    };
    for (const auto& c : cases) {
        // The audio files are added to the save cases too, so a refused save must also stop the
        // render.
        const Outcome r =
            run(c.args + std::vector<std::string>{"-q", path("in.wav"), path("o.wav")});
        EXPECT_EQ(r.code, 9) << c.args[1] << " " << c.args[3];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::ifstream(path("o.wav")).good());
        // Checked after every case, so that no refused save leaves a file behind under any of the
        // three names.
        EXPECT_FALSE(std::ifstream(path("x.fxp")).good() || std::ifstream(path("x.fxb")).good() ||
                     std::ifstream(path("x.vstpreset")).good());
    }
}

}  // namespace
}  // namespace render_test
