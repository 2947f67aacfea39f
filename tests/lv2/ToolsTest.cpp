// The bundle through Debian's own LV2 tools, run as processes with LV2_PATH on the build's folder
// of bundles: lv2_validate finds nothing to say, lv2ls and lv2info list the plug-in, its ports and
// presets, and lv2apply renders a file through the LV2 plug-in exactly as brakvane-render does
// through the VST 2 plug-in under a host without a transport. In a build for another processor
// lv2apply and the renderer are the target's, under the emulator, and lv2apply's render also
// equals the build machine's lv2apply with the reference build's bundle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Bundle.h"
#include "Identity.h"
#include "ParameterTable.h"
#include "Ports.h"
#include "TestSupport.h"

extern char** environ;

namespace lv2test {
namespace {

struct Outcome {
    int code = -1;
    std::string out;  // standard output and error together, as a person reads them
};

class ToolsTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }

    // loadsPlugin: a host of Debian's that loads the shared object, which under the sanitizers
    // needs their runtimes preloaded.
    Outcome run(const std::vector<std::string>& args, bool loadsPlugin = false,
                const std::string& lv2Path = BRAKVANE_LV2_PATH) const {
        std::vector<std::string> env = {"LV2_PATH=" + lv2Path, "XDG_STATE_HOME=" + state.path()};
        if (loadsPlugin && *BRAKVANE_HOST_PRELOAD)
            env.push_back(std::string("LD_PRELOAD=") + BRAKVANE_HOST_PRELOAD);
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "LV2_PATH=", 9) != 0 && std::strncmp(*e, "XDG_STATE_HOME=", 15))
                env.push_back(*e);
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const std::string log = path("tool.log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        Outcome o;
        pid_t pid;
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed) {
            o.out = args[0] + ": cannot run: " + std::strerror(failed);
            return o;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        o.out = testing_support::readFile(log);
        return o;
    }

    testing_support::TempDir dir, state;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

TEST_F(ToolsTest, TheValidatorFindsNothingToSay) {
    const std::string b = BRAKVANE_LV2_BUNDLE;
    const Outcome r =
        run({"lv2_validate", b + "/manifest.ttl", b + "/brakvane.ttl", b + "/presets.ttl"});
    EXPECT_EQ(r.code, 0) << r.out;
    bool counted = false;
    for (const std::string& line : lines(r.out)) {
        if (line.compare(0, 21, "Found 0 errors among ") == 0) {
            counted = true;
            continue;
        }
        // Debian's lv2_validate names one file that lv2-dev does not ship.
        if (line.empty() || line == "Skipping file /usr/lib/lv2/core.lv2/lv2core.doap.ttl")
            continue;
        ADD_FAILURE() << "the validator says: " << line;
    }
    EXPECT_TRUE(counted) << r.out;
}

TEST_F(ToolsTest, Lv2lsListsThePluginByUriAndByName) {
    Outcome r = run({"lv2ls"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string(identity::kLv2Uri) + "\n");
    r = run({"lv2ls", "-n"});
    EXPECT_EQ(r.out, std::string(identity::kEffectName) + "\n");
}

// The renderer's --set takes, for every control input, the range of its LV2 port: its maximum,
// and nothing past it.
TEST_F(ToolsTest, TheRenderersSetTakesEachControlPortsRange) {
    lv2host::UridMap map;
    Bundle bundle(BRAKVANE_LV2_BUNDLE, identity::kLv2Uri, map);
    ASSERT_TRUE(bundle.found());
    std::vector<std::string> render = testing_support::programCommand(BRAKVANE_RENDER);
    render.insert(render.end(), {"--list", "--set"});
    int wider = 0;
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!lv2ports::isControlInput(i)) continue;
        const uint32_t port = lv2ports::portOf(i);
        const float maximum = bundle.maximum(port);
        ASSERT_EQ(bundle.minimum(port), 0.0f) << kParameters[i].symbol;
        wider += maximum > 1.0f;
        char value[32];
        for (const float v : {maximum, std::nextafter(maximum, 3.0f)}) {
            std::snprintf(value, sizeof value, "%d=%.9g", i, static_cast<double>(v));
            std::vector<std::string> args = render;
            args.push_back(value);
            EXPECT_EQ(run(args).code, v == maximum ? 0 : 2) << value;
        }
    }
    EXPECT_EQ(wider, 1);  // Release
}

TEST_F(ToolsTest, Lv2infoShowsTheMakerEveryPortAndEveryPreset) {
    const Outcome r = run({"lv2info", identity::kLv2Uri});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("Name:              ") + identity::kEffectName + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(std::string("Author:            ") + identity::kVendor + "\n"),
              std::string::npos)
        << r.out;
    std::vector<const char*> fixed = {lv2ports::kTransportPort.symbol};
    for (const lv2ports::FixedPort& port : lv2ports::kFixedPorts) fixed.push_back(port.symbol);
    for (const char* symbol : fixed)
        EXPECT_NE(r.out.find(std::string("Symbol:      ") + symbol + "\n"), std::string::npos)
            << symbol;
    for (const ParameterRow& row : kParameters) {
        const bool shown = r.out.find(std::string("Symbol:      ") +
                                      (row.symbol ? row.symbol : "") + "\n") != std::string::npos;
        EXPECT_EQ(shown, row.symbol != nullptr) << row.id;
    }
    // The presets' names, one a line after "Presets:", in no particular order.
    std::multiset<std::string> listed, expected = {kDefaultProgramName};
    bool inPresets = false;
    for (const std::string& line : lines(r.out)) {
        const size_t first = line.find_first_not_of(" \t");
        const std::string text = first == std::string::npos ? "" : line.substr(first);
        if (text.compare(0, 8, "Presets:") == 0) {
            inPresets = true;
        } else if (inPresets && text.empty()) {
            break;
        } else if (inPresets) {
            listed.insert(text);
        }
    }
    for (const FactoryPreset& p : kFactoryPresets) expected.insert(p.name);
    EXPECT_EQ(listed, expected);
}

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;
};

void writeFloatWav(const std::string& path, int rate, const std::vector<float>& stereo) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_float(f, stereo.data(), stereo.size() / 2), sf_count_t(stereo.size() / 2));
    sf_close(f);
}

Audio readAudio(const std::string& path) {
    Audio a;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &a.info);
    if (!f) return a;
    sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    a.samples.resize(static_cast<size_t>(a.info.frames * a.info.channels));
    sf_readf_float(f, a.samples.data(), a.info.frames);
    sf_close(f);
    return a;
}

// lv2apply gives the plug-in no features and runs it one frame at a time: the renderer plays
// blocks of one frame with no time information. Both are fresh processes that draw the same
// numbers from rand() (the C library's generator starts as srand(1) leaves it).
struct ApplyCase {
    const char* name;
    int32_t program;                                  // -1: the defaults; else its preset's values
    std::vector<std::pair<int32_t, float>> controls;  // in index order
    int rate;
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class Lv2apply : public ToolsTest, public ::testing::WithParamInterface<ApplyCase> {
protected:
    // The input, and what the host's ports hold besides the defaults: the preset's values, then
    // the controls.
    void SetUp() override {
        const ApplyCase& c = GetParam();
        std::mt19937 random{5};
        std::uniform_real_distribution<float> noise(-0.6f, 0.6f);
        for (int i = 0; i < 2 * c.rate; ++i) {  // two seconds: the scramble plays what it kept
            const float burst = (i / 4000) % 2 ? 1.0f : 0.2f;
            stereo.push_back(burst * noise(random));
            stereo.push_back(burst * (noise(random) + 0.3f * std::sin(0.01f * i)));
        }
        writeFloatWav(path("in.wav"), c.rate, stereo);
        if (c.program >= 0) {
            lv2host::UridMap map;
            Bundle bundle(BRAKVANE_LV2_BUNDLE, identity::kLv2Uri, map);
            char uri[64];
            std::snprintf(uri, sizeof uri, "%s%02d", identity::kLv2PresetPrefix, c.program);
            ports = bundle.presetValues(uri);
            ASSERT_FALSE(ports.empty());
        }
        for (const auto& [parameter, v] : c.controls) ports[kParameters[parameter].symbol] = v;
    }

    // tool (an lv2apply) renders in.wav into out with the plug-in found in lv2Path.
    Outcome apply(std::vector<std::string> tool, const std::string& lv2Path,
                  const std::string& out) const {
        char value[32];
        tool.insert(tool.end(), {"-i", path("in.wav"), "-o", out});
        for (const auto& [symbol, v] : ports) {
            std::snprintf(value, sizeof value, "%.9g", static_cast<double>(v));
            tool.insert(tool.end(), {"-c", symbol, value});
        }
        tool.push_back(identity::kLv2Uri);
        return run(tool, true, lv2Path);
    }

    // The samples bit for bit; the files' PEAK chunks carry the time they were written. A, the
    // file under test, is compared with B.
    void expectTheSameSamples(const std::string& pathA, const std::string& pathB) const {
        const ApplyCase& c = GetParam();
        const Audio a = readAudio(pathA), b = readAudio(pathB);
        EXPECT_EQ(a.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ(a.info.format, b.info.format);
        EXPECT_EQ(a.info.samplerate, c.rate);
        EXPECT_EQ(b.info.samplerate, c.rate);
        ASSERT_EQ(a.samples.size(), stereo.size());
        ASSERT_EQ(b.samples.size(), stereo.size());
        EXPECT_EQ(std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(float)),
                  0);
        size_t differ = 0;
        double energy = 0.0, changed = 0.0;
        for (size_t i = 0; i < a.samples.size(); ++i) {
            differ += a.samples[i] != b.samples[i];
            energy += static_cast<double>(b.samples[i]) * b.samples[i];
            changed += std::fabs(b.samples[i] - stereo[i]);
        }
        EXPECT_EQ(differ, 0u) << "samples that differ";
        EXPECT_GT(energy, 1.0) << "the comparison heard next to nothing";
        EXPECT_GT(changed, 1.0) << "the effect left the input as it was";
    }

    std::vector<float> stereo;
    std::map<std::string, float> ports;
};

TEST_P(Lv2apply, SoundsAsTheRendererWithoutTransport) {
    const ApplyCase& c = GetParam();
    std::vector<std::string> render = testing_support::programCommand(BRAKVANE_RENDER);
    render.insert(render.end(), {"-q", "--no-transport", "--block", "1"});
    if (c.program >= 0) render.insert(render.end(), {"--program", std::to_string(c.program)});
    char value[32];
    for (const auto& [parameter, v] : c.controls) {
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(v));
        render.insert(render.end(), {"--set", std::to_string(parameter) + "=" + value});
    }
    render.insert(render.end(), {path("in.wav"), path("vst2.wav")});

    const Outcome lv2 = apply(testing_support::programCommand(BRAKVANE_LV2APPLY), BRAKVANE_LV2_PATH,
                              path("lv2.wav"));
    ASSERT_EQ(lv2.code, 0) << lv2.out;
    const Outcome vst2 = run(render);
    ASSERT_EQ(vst2.code, 0) << vst2.out;
    expectTheSameSamples(path("lv2.wav"), path("vst2.wav"));
}

#ifdef BRAKVANE_REFERENCE_LV2_PATH
// A build for another processor: its lv2apply under the emulator with this build's bundle renders
// what the build machine's own lv2apply renders with the reference build's bundle.
TEST_P(Lv2apply, SoundsAsTheReferenceBuildsBundleInTheBuildMachinesLv2apply) {
    const Outcome ours = apply(testing_support::programCommand(BRAKVANE_LV2APPLY),
                               BRAKVANE_LV2_PATH, path("lv2.wav"));
    ASSERT_EQ(ours.code, 0) << ours.out;
    const Outcome reference =
        apply({"lv2apply"}, BRAKVANE_REFERENCE_LV2_PATH, path("reference.wav"));
    ASSERT_EQ(reference.code, 0) << reference.out;
    expectTheSameSamples(path("lv2.wav"), path("reference.wav"));
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Settings, Lv2apply,
    ::testing::Values(ApplyCase{"DefaultsScramblingTheWet", -1, {}, 44100},
                      ApplyCase{"PresetScramScramblingTheDry", 2, {}, 44100},
                      ApplyCase{"PresetViril", 7, {}, 48000},
                      ApplyCase{"PresetLFOCrush", 14, {}, 44100},
                      ApplyCase{"PresetStnthWithControls",
                                11,
                                {{kFreq, 0.3f}, {kQ, 0.8f}, {kSync, 1.0f}, {kLfoRate, 0.7f}},
                                44100},
                      ApplyCase{"ControlsOverTheDefaults",
                                -1,
                                {{kBitCrush, 0.1f},
                                 {kModSource, 0.5f},
                                 {kFilterType, 1.0f},
                                 {kBeat, 0.8333334f},
                                 {kScrambleDry, 1.0f},
                                 {kMix, 0.7f}},
                                32000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv2test
