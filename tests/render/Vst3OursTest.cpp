// Our VST 3 bundle through the renderer: every program, with the transport, renders byte for byte
// as the VST 2 plug-in does; its .vstpreset files round-trip and another plug-in's are refused.
#include <fstream>

#include "ParameterTable.h"
#include "RendererSupport.h"

namespace render_test {
namespace {

// Takes the first list by value, so the caller's list stays as it was and a chain of + can build
// one argument list from fixed options, settings and file names.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both plug-ins of a pair read the same in.wav, so a difference between two outputs comes from the
// plug-in or the settings.
class Vst3Ours : public RendererTest {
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
        // ASSERT_EQ needs a function returning void, so a failed run is only recorded here and the
        // caller's comparison still goes ahead.
        EXPECT_EQ(r.code, 0) << r.err;
        return testing_support::readFile(path(name));
    }
};

TEST_F(Vst3Ours, EveryProgramRendersAsTheVst2PluginDoes) {
    for (int p = 0; p < kNumPrograms; ++p) {
        // Both renders overwrite the same two files for each program, so this trace is what tells
        // which program failed.
        SCOPED_TRACE("program " + std::to_string(p));
        const std::vector<std::string> settings = {"--program", std::to_string(p)};
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole audio files, as
        // EXPECT_EQ would.
        EXPECT_TRUE(render(BRAKVANE_PLUGIN, settings, "vst2.wav") ==
                    render(BRAKVANE_VST3_BUNDLE, settings, "vst3.wav"));
    }
    // Another tempo and bar, odd blocks, and no transport at all.
    for (const std::vector<std::string>& play :
         {std::vector<std::string>{"--tempo", "93", "--start-bar", "3", "--block", "300"},
          std::vector<std::string>{"--no-transport"}}) {
        const std::vector<std::string> settings = play + std::vector<std::string>{"--program", "2"};
        EXPECT_TRUE(render(BRAKVANE_PLUGIN, settings, "vst2.wav") ==
                    render(BRAKVANE_VST3_BUNDLE, settings, "vst3.wav"))
            << play[0];
    }
}

TEST_F(Vst3Ours, PresetSavedAndLoadedGivesTheSameRender) {
    const std::vector<std::string> settings = {"--program", "5", "--set", "0=0.75"};
    const std::string plain = render(BRAKVANE_VST3_BUNDLE, settings, "plain.wav");
    // Saving must not disturb the audio of the run that does it.
    EXPECT_TRUE(render(BRAKVANE_VST3_BUNDLE,
                       settings + std::vector<std::string>{"--save-preset", path("p.vstpreset")},
                       "saving.wav") == plain);
    EXPECT_TRUE(render(BRAKVANE_VST3_BUNDLE, {"--preset", path("p.vstpreset")}, "loaded.wav") ==
                plain);
    // Program 5 without 0=0.75 must sound different; otherwise a preset that lost the changed
    // value would still pass the check above.
    EXPECT_FALSE(render(BRAKVANE_VST3_BUNDLE, {"--program", "5"}, "program.wav") == plain);

    // No audio files are named, so this run only saves the preset.
    const Outcome saved =
        run({"--plugin", THIRD_PARTY_VST3_EQ, "--save-preset", path("eq.vstpreset")});
    // Fatal, because the refusal below means something only if eq.vstpreset was really written.
    ASSERT_EQ(saved.code, 0) << saved.err;
    const Outcome refused = run({"-q", "--plugin", BRAKVANE_VST3_BUNDLE, "--preset",
                                 path("eq.vstpreset"), path("in.wav"), path("out.wav")});
    EXPECT_EQ(refused.code, 9);
    EXPECT_NE(refused.err.find("another plug-in"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::ifstream(path("out.wav")).good());
}

}  // namespace
}  // namespace render_test
