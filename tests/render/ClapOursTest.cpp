// Our CLAP library through the renderer: every program, with the transport, renders byte for byte
// as the VST 2 plug-in does; its state saved as a preset file and loaded back gives the same
// render, and another plug-in's state is refused.
#include <fstream>

#include "ParameterTable.h"
#include "RendererSupport.h"

namespace render_test {
namespace {

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ClapOurs : public RendererTest {
protected:
    void SetUp() override {
        writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100,
                   testSignal(2, 88200, 3));
    }
    // The output file's bytes after a render of in.wav into a float WAV.
    std::string render(const std::string& plugin, const std::vector<std::string>& settings,
                       const std::string& name) const {
        const Outcome r =
            run(std::vector<std::string>{"-q", "--plugin", plugin, "--bits", "float"} + settings +
                std::vector<std::string>{path("in.wav"), path(name)});
        EXPECT_EQ(r.code, 0) << r.err;
        return testing_support::readFile(path(name));
    }
};

TEST_F(ClapOurs, EveryProgramRendersAsTheVst2PluginDoes) {
    for (int p = 0; p < kNumPrograms; ++p) {
        SCOPED_TRACE("program " + std::to_string(p));
        const std::vector<std::string> settings = {"--program", std::to_string(p)};
        const std::string two = render(BRAKVANE_PLUGIN, settings, "vst2.wav");
        EXPECT_GT(two.size(), 88200u * 8);
        EXPECT_TRUE(two == render(BRAKVANE_CLAP_MODULE, settings, "clap.wav"));
    }
    // Another tempo and bar, odd blocks, no transport at all, and parameters set by id and name.
    for (const std::vector<std::string>& play :
         {std::vector<std::string>{"--tempo", "93", "--start-bar", "3", "--block", "300"},
          std::vector<std::string>{"--no-transport"},
          std::vector<std::string>{"--set", "0=0.75", "--set", "Sync=1", "--tempo", "140"}}) {
        const std::vector<std::string> settings = play + std::vector<std::string>{"--program", "2"};
        EXPECT_TRUE(render(BRAKVANE_PLUGIN, settings, "vst2.wav") ==
                    render(BRAKVANE_CLAP_MODULE, settings, "clap.wav"))
            << play[0] << " " << play[1];
    }
}

TEST_F(ClapOurs, StateSavedAndLoadedGivesTheSameRender) {
    const std::vector<std::string> settings = {"--program", "5", "--set", "0=0.75"};
    const std::string plain = render(BRAKVANE_CLAP_MODULE, settings, "plain.wav");
    EXPECT_TRUE(render(BRAKVANE_CLAP_MODULE,
                       settings + std::vector<std::string>{"--save-preset", path("p.state")},
                       "saving.wav") == plain);
    EXPECT_TRUE(render(BRAKVANE_CLAP_MODULE, {"--preset", path("p.state")}, "loaded.wav") == plain);
    EXPECT_FALSE(render(BRAKVANE_CLAP_MODULE, {"--program", "5"}, "program.wav") == plain);

    // Bytes that are no state of ours: another plug-in's, and ours cut short.
    std::ofstream(path("other.state"), std::ios::binary) << "PRB1\x01\x02\x03\x04\x05\x06\x07\x08";
    const std::string whole = testing_support::readFile(path("p.state"));
    std::ofstream(path("short.state"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    for (const char* file : {"other.state", "short.state"}) {
        const Outcome refused = run({"-q", "--plugin", BRAKVANE_CLAP_MODULE, "--preset", path(file),
                                     path("in.wav"), path("out.wav")});
        EXPECT_EQ(refused.code, 9) << file;
        EXPECT_NE(refused.err.find("refused it as its state"), std::string::npos) << refused.err;
        EXPECT_FALSE(std::ifstream(path("out.wav")).good()) << file;
    }
}

}  // namespace
}  // namespace render_test
