// The renderer's CLAP path: against libraries we did not write (Debian's zam-plugins, which ship
// the same effects as VST 2 binaries too) the same blocks, transport and settings give the VST 2
// build's render byte for byte; against the tests' probe library, programs as its presets,
// parameters over their ranges, states saved and loaded back, and what is refused.
#include <cmath>
#include <fstream>

#include "RendererSupport.h"

namespace render_test {
namespace {

const std::string kVst2Dir = THIRD_PARTY_VST_DIR;
const std::string kClapDir = THIRD_PARTY_CLAP_DIR;
const std::string kProbe = CLAP_PROBE;

std::string vst2(const std::string& name) { return kVst2Dir + "/" + name + "-vst.so"; }
std::string clap(const std::string& name) { return kClapDir + "/" + name + ".clap"; }

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ClapRender : public RendererTest {
protected:
    void SetUp() override {
        writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100,
                   testSignal(1, 40000, 7));
    }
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
        EXPECT_GT(bytes.size(), 1000u) << name;
        return bytes;
    }
    // The probe's output is its input times its gain: that factor, the same in every sample.
    double probeGain(const std::vector<std::string>& settings) const {
        succeed(std::vector<std::string>{"-q", "--plugin", kProbe, "--bits", "float"} + settings +
                std::vector<std::string>{path("in.wav"), path("probe.wav")});
        const Audio in = readAudio(path("in.wav")), out = readAudio(path("probe.wav"));
        EXPECT_EQ(out.info.channels, 2);  // mono into the probe's stereo
        double gain = -1.0;
        for (int64_t i = 0; i < in.frames() && i < out.frames(); ++i) {
            if (in.samples[i] == 0.0f) continue;
            const double g = static_cast<double>(out.samples[2 * i]) / in.samples[i];
            if (gain < 0.0) gain = g;
            if (std::fabs(g - gain) > 1e-6 || out.samples[2 * i + 1] != out.samples[2 * i]) {
                ADD_FAILURE() << "frame " << i << ": the output is not the input times one gain";
                return -1.0;
            }
        }
        return gain;
    }
};

struct SameRender {
    const char* plugin;
    std::vector<std::string> settings;
};

class ClapMatchesVst2 : public ClapRender, public ::testing::WithParamInterface<SameRender> {};

TEST_P(ClapMatchesVst2, ByteForByte) {
    const SameRender& c = GetParam();
    const std::string two = render(vst2(c.plugin), c.settings, "vst2.wav");
    const std::string clapped = render(clap(c.plugin), c.settings, "clap.wav");
    EXPECT_TRUE(two == clapped) << "the CLAP render differs from the VST 2 one";
}

// ZamDelay follows the host's tempo with Sync BPM on: the transport reaches it the same way, in
// CLAP's fixed-point beats.
INSTANTIATE_TEST_SUITE_P(
    Zam, ClapMatchesVst2,
    ::testing::Values(
        SameRender{"ZamEQ2", {}},
        SameRender{"ZamEQ2", {"--set", "Master Gain=0.6", "--set", "Boost/Cut L=0.75"}},
        SameRender{"ZamComp", {"--set", "Threshold=0.2", "--set", "Makeup=0.4"}},
        SameRender{"ZamDelay", {"--set", "Time=0.3"}},
        SameRender{"ZamDelay", {"--set", "Sync BPM=1", "--tempo", "93", "--start-bar", "3"}},
        SameRender{"ZamDelay", {"--set", "Sync BPM=1", "--tempo", "77", "--block", "300"}},
        SameRender{"ZamDelay", {"--set", "Sync BPM=1", "--no-transport"}}),
    [](const ::testing::TestParamInfo<SameRender>& info) {
        return std::string(info.param.plugin) + "_" + std::to_string(info.index);
    });

TEST_F(ClapRender, TheTransportAndTheSettingsAreHeard) {
    const std::string delay = clap("ZamDelay");
    const std::vector<std::string> sync = {"--set", "Sync BPM=1"};
    EXPECT_FALSE(render(delay, sync + std::vector<std::string>{"--tempo", "140"}, "a.wav") ==
                 render(delay, sync + std::vector<std::string>{"--tempo", "93"}, "b.wav"));
    const std::string eq = clap("ZamEQ2");
    const std::string byName = render(eq, {"--set", "Master Gain=0.6"}, "name.wav");
    EXPECT_TRUE(render(eq, {"--set", "10=0.6"}, "id.wav") == byName) << "--set by id";
    EXPECT_TRUE(render(eq, {"--set", "mastergain=0.6"}, "letters.wav") == byName);
    EXPECT_FALSE(render(eq, {}, "plain.wav") == byName);
}

TEST_F(ClapRender, ListsTheDescriptorItsProgramsAndItsParameters) {
    const std::string out = succeed({"--list", "--plugin", clap("ZamEQ2"), "--set", "10=0.75"});
    for (const char* line :
         {"name        ZamEQ2\n", "CLAP id     com.zamaudio.ZamEQ2\n",
          "features    audio-effect equalizer mono\n", "outputs     1\n",
          "Programs (0, * current)\n", "        10  Master Gain   6.000000", "-12 to 12\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    const std::string probe = succeed({"--list", "--plugin", kProbe, "--program", "loud"});
    for (const char* line :
         {"Programs (2, * current)\n", "    0  Quiet\n", "*   1  Loud\n",
          "         7  Gain     2.000000  2.000    0 to 2\n", "0 to 1e+09, read-only\n"})
        EXPECT_NE(probe.find(line), std::string::npos) << line << " in\n" << probe;
}

TEST_F(ClapRender, ProgramsArePresetsAndValuesGoOverTheParametersRange) {
    EXPECT_EQ(probeGain({}), 1.0);
    EXPECT_EQ(probeGain({"--program", "Loud"}), 2.0);
    EXPECT_EQ(probeGain({"--program", "0"}), 0.25);
    EXPECT_EQ(probeGain({"--set", "Gain=0.25"}), 0.5);  // 0 to 2
    EXPECT_EQ(probeGain({"--program", "loud", "--set", "7=1"}), 2.0);
    EXPECT_EQ(probeGain({"--set", "gain=0"}), 0.0);
}

TEST_F(ClapRender, AStateSavedAndLoadedGivesTheSameRender) {
    const std::vector<std::string> settings = {"--program", "Quiet", "--set", "Gain=0.375"};
    const std::string plain = render(kProbe, settings, "plain.wav");
    const std::string out = succeed(
        std::vector<std::string>{"--plugin", kProbe, "--save-preset", path("p.state")} + settings);
    EXPECT_EQ(out, path("p.state") + ": program \"Quiet\", 12 bytes of state\n");
    EXPECT_EQ(testing_support::readFile(path("p.state")).substr(0, 4), "PRB1");
    EXPECT_TRUE(render(kProbe, {"--preset", path("p.state")}, "loaded.wav") == plain);
    EXPECT_NEAR(probeGain({"--preset", path("p.state")}), 0.75, 1e-6);
}

TEST_F(ClapRender, RefusesWhatACLAPPlugInCannotTake) {
    std::ofstream(path("short.state"), std::ios::binary) << "PRB1";
    std::ofstream(path("x.clap"), std::ios::binary) << testing_support::readFile(NO_ENTRY_LIBRARY);
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"--plugin", kProbe, "--preset", path("short.state")}, 9, "refused it as its state"},
        {{"--plugin", kProbe, "--preset", path("a.fxp")}, 9, "not an .fxp, .fxb or .vstpreset"},
        {{"--plugin", kProbe, "--save-preset", path("a.vstpreset")}, 9, "its state, not"},
        {{"--plugin", kProbe, "--bank", path("a.fxb")}, 9, "no banks"},
        {{"--plugin", kProbe, "--save-bank", path("a.fxb")}, 9, "no banks"},
        {{"--plugin", kProbe, "--program", "Medium"}, 8, "Quiet, Loud"},
        {{"--plugin", kProbe, "--set", "Blocks=1"}, 8, "read-only"},
        {{"--plugin", kProbe, "--set", "99=1"}, 8, "no parameter of that id"},
        {{"--plugin", clap("ZamEQ2"), "--program", "0"}, 8, "offers no presets"},
        {{"--plugin", clap("ZamEQ2"), "--save-preset", path("eq.state")}, 4, "gave no state"},
        {{"--plugin", path("none.clap")}, 5, "no such file"},
        {{"--plugin", path("x.clap")}, 6, "no CLAP entry"},
    };
    for (const auto& c : cases) {
        const Outcome r =
            run(c.args + std::vector<std::string>{"-q", path("in.wav"), path("o.wav")});
        EXPECT_EQ(r.code, c.code) << c.args[1] << " " << c.args[2] << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::ifstream(path("o.wav")).good());
    }
}

TEST_F(ClapRender, ALibraryByANameOfNoFormatPlaysByItsEntry) {
    std::ofstream(path("probe.so"), std::ios::binary) << testing_support::readFile(kProbe);
    EXPECT_TRUE(render(path("probe.so"), {"--program", "Loud"}, "named.wav") ==
                render(kProbe, {"--program", "Loud"}, "clap.wav"));
}

}  // namespace
}  // namespace render_test
