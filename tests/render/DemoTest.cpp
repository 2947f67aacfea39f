// --demo: the dry loop and one WAV and one PNG per program, the same bytes on every run, each
// render the same as rendering the dry loop by hand.
#include <algorithm>
#include <cmath>

#include "RendererSupport.h"

namespace render_test {
namespace {

// Width and height from a PNG's header (the IHDR chunk follows the 8-byte signature).
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

const char* const kRenders[] = {"00-Scr1",     "01-Funky",     "02-Scram",    "03-ZebPres",
                                "04-LFOla",    "05-Woaww",     "06-Morvo",    "07-viril",
                                "08-Bloody",   "09-Crush",     "10-Drastic",  "11-Stnth",
                                "12-Junglize", "13-Distorted", "14-LFOCrush", "15-Sweep"};

TEST_F(RendererTest, DemoWritesEveryProgramTheSameWayEachRun) {
    for (const char* folder : {"one", "two"}) {
        const Outcome r = run({"--demo", path(folder)});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::vector<std::string> expected = {"dry-loop.wav"};
    for (const char* stem : kRenders) {
        expected.push_back(std::string(stem) + ".png");
        expected.push_back(std::string(stem) + ".wav");
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(listFolder(path("one")), expected);
    ASSERT_EQ(listFolder(path("two")), expected);

    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        const std::string bytes = testing_support::readFile(path("one/" + name));
        EXPECT_TRUE(bytes == testing_support::readFile(path("two/" + name))) << "differs";
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
            EXPECT_EQ(pngSize(bytes), (std::pair<uint32_t, uint32_t>{1200, 600}));
            continue;
        }
        const Audio a = readAudio(path("one/" + name));
        EXPECT_EQ(a.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(a.info.samplerate, 44100);
        EXPECT_EQ(a.info.channels, 2);
        // Four bars at 120, plus two seconds of tail for the renders.
        EXPECT_EQ(a.frames(), name == "dry-loop.wav" ? 352800 : 352800 + 88200);
    }

    // The dry loop is normalised to -1 dBFS.
    const Audio loop = readAudio(path("one/dry-loop.wav"));
    float peak = 0.0f;
    for (float v : loop.samples) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, std::pow(10.0, -1.0 / 20.0), 1.0 / 32768);

    // A demo render is an ordinary render of the dry loop, whatever ran before it: Scram's
    // scramble draws random slices, as the two programs before it did.
    const Outcome r =
        run({"--program", "2", "--tail", "2", path("one/dry-loop.wav"), path("by-hand.wav")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(testing_support::readFile(path("by-hand.wav")) ==
                testing_support::readFile(path("one/02-Scram.wav")));
}

// The pictures in docs/ are the demo's: the small one of every program, which the manual shows,
// and the full ones the README shows. The demo-pictures target draws them again.
TEST_F(RendererTest, TheCommittedPicturesAreWhatTheDemoDrawsNow) {
    const Outcome r = run({"--demo", path("demo"), "--thumbnails", path("small")});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string docs = std::string(BRAKVANE_SOURCE_DIR) + "/docs/";

    std::vector<std::string> expected;
    for (const char* stem : kRenders) expected.push_back(std::string(stem) + ".png");
    ASSERT_EQ(listFolder(path("small")), expected);
    EXPECT_EQ(listFolder(docs + "programs"), expected);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        const std::string bytes = testing_support::readFile(path("small/" + name));
        EXPECT_EQ(pngSize(bytes), (std::pair<uint32_t, uint32_t>{480, 120}));
        EXPECT_TRUE(bytes == testing_support::readFile(docs + "programs/" + name))
            << "docs/programs/" << name << " is not what the demo draws: build demo-pictures";
    }

    // Every picture of the demo that the README shows.
    const std::string readme = testing_support::readFile(BRAKVANE_SOURCE_DIR "/README.md");
    std::vector<std::string> shown;
    const std::string prefix = "(docs/demo/";
    for (size_t at = readme.find(prefix); at != std::string::npos;
         at = readme.find(prefix, at + 1)) {
        const size_t from = at + prefix.size();
        shown.push_back(readme.substr(from, readme.find(')', from) - from));
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown.size(), 3u) << "the README shows three of the demo's pictures";
    EXPECT_EQ(listFolder(docs + "demo"), shown) << "docs/demo holds what the README shows";
    for (const std::string& name : shown) {
        SCOPED_TRACE(name);
        const std::string committed = testing_support::readFile(docs + "demo/" + name);
        EXPECT_FALSE(committed.empty());
        EXPECT_TRUE(committed == testing_support::readFile(path("demo/" + name)))
            << "docs/demo/" << name << " is not what the demo draws: build demo-pictures";
    }
}

TEST_F(RendererTest, DemoNamesFilesAfterAnyPluginsPrograms) {
    const Outcome r =
        run({"--demo", path("demo"), "--plugin", PROBE_PLUGIN, "--tail", "0", "--no-dither"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(listFolder(path("demo")),
              (std::vector<std::string>{"00-Plain.png", "00-Plain.wav", "01-Half-Gain-x.png",
                                        "01-Half-Gain-x.wav", "02-program.png", "02-program.wav",
                                        "dry-loop.wav"}));
    // The probe's first program passes 16-bit samples through untouched, and undithered they
    // stay so.
    EXPECT_TRUE(readAudio(path("demo/00-Plain.wav")).samples ==
                readAudio(path("demo/dry-loop.wav")).samples);
}

}  // namespace
}  // namespace render_test
