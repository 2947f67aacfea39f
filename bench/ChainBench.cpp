// Speed of the signal chain as a host meets it: the built plug-in, loaded by path and driven
// block by block with a running transport, in each modulation mode; next to it the filter stage
// alone (in-process) and a third-party plug-in on the same input. One table sums it up.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchInput.h"
#include "FloatMode.h"
#include "InProcessHost.h"
#include "MyVst.h"
#include "MyVstChain.h"
#include "MyVstSamples.h"
#include "MyVstState.h"
#include "SummaryReporter.h"
#include "VstHost.h"

namespace {

using bench::kBlockFrames;

const bench::Music& normalInput() {
    static const bench::Music music = bench::makeMusic(0.7f);  // peaks at -3 dBFS
    return music;
}

const bench::Music& loudInput() {
    static const bench::Music music = bench::makeMusic(1.0f);
    return music;
}

const bench::Music& silence() {
    static const bench::Music music = bench::makeSilence();
    return music;
}

// Silence after loud input: every stretch of silence follows a few seconds of full-scale music,
// so the measured blocks are the ones in which the state's tails die away.
constexpr int kLoudBlocks = static_cast<int>(3.0 * bench::kSampleRate / kBlockFrames);
constexpr int kSilentBlocks = static_cast<int>(8.0 * bench::kSampleRate / kBlockFrames);

enum class Input {
    music,
    silenceAfterLoud,
    silenceOnly,  // the same silence with nothing to die away: what silence after loud should cost
};

// A mode of the chain: its row in the table with the goals it is held to, its switches, its input.
struct ChainMode {
    bench::ModeRow row;
    float modSource, sync, scrambleDry, scrambleWet;
    Input input;
};

// Each mode starts from program 0, whose other values (cutoff 0.48, resonance 0.285, band-pass,
// 3-bit crush, mix 0.375, 1/8 slices) stay as they are. The silent inputs run the envelope mode.
// The other modes are held against the manual one, measured in the same run on the same machine:
// the free LFO, which takes a sine at every frame, to at most 1.5 times, the others to 1.15.
// Silence after loud input is held against music and against silence that never was loud: only
// the second comparison isolates the cost of the dying tails (subnormal numbers, for instance),
// since silence is otherwise cheaper than music.
// clang-format off
const ChainMode kChainModes[] = {
    // benchmark, table label, at least x real time, at most x the filter stage, other modes it is
    // held against with at most x each; then kModSource, kSync, kScrambleDry, kScrambleWet, input
    {{"chain/manual",     "manual",      700, 1.3, {}}, 0.0f, 0.0f, 0.0f, 0.0f, Input::music},
    {{"chain/lfo_free",   "LFO free",    0, 1.3, {{"chain/manual", 1.5}}},
     0.5f, 0.0f, 0.0f, 0.0f, Input::music},
    {{"chain/lfo_synced", "LFO synced",  0, 1.3, {{"chain/manual", 1.15}}},
     0.5f, 1.0f, 0.0f, 0.0f, Input::music},
    {{"chain/envelope",   "envelope",    0, 1.3, {{"chain/manual", 1.15}}},
     1.0f, 0.0f, 0.0f, 0.0f, Input::music},
    {{"chain/scramble",   "scramble on", 0, 1.3, {{"chain/manual", 1.15}}},
     0.0f, 0.0f, 1.0f, 1.0f, Input::music},
    {{"chain/silence_after_loud", "silence after loud", 0, 0,
      {{"chain/envelope", 1.1}, {"chain/silence_only", 1.1}}},
     1.0f, 0.0f, 0.0f, 0.0f, Input::silenceAfterLoud},
    {{"chain/silence_only", "silence, never loud", 0, 0, {}}, 1.0f, 0.0f, 0.0f, 0.0f, Input::silenceOnly},
};
// clang-format on

const char* const kFilterStage = "filter_stage";
const char* const kThirdParty = "third_party/ZamEQ2";
const char* const kThirdPartyPath = THIRD_PARTY_EQ;

std::unique_ptr<vsthost::Plugin> openPlugin(benchmark::State& state, const char* path) {
    std::string error;
    auto plugin = vsthost::Plugin::load(path, &error);
    if (!plugin) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    plugin->setSampleRate(static_cast<float>(bench::kSampleRate));
    plugin->setBlockSize(kBlockFrames);
    plugin->open();
    return plugin;
}

void chainMode(benchmark::State& state, const ChainMode& mode) {
    auto plugin = openPlugin(state, BRAKVANE_PLUGIN);
    if (!plugin) return;
    plugin->setProgram(0);
    plugin->setParameter(kSync, mode.sync);  // first: it also resets the LFO's rate
    plugin->setParameter(kModSource, mode.modSource);
    plugin->setParameter(kScrambleDry, mode.scrambleDry);
    plugin->setParameter(kScrambleWet, mode.scrambleWet);
    plugin->resume();
    plugin->startProcess();

    bench::Transport transport;
    bench::BlockFeed feed(normalInput());
    auto playBlock = [&] {
        feed.next();
        transport.describe(&plugin->timeInfo);
        plugin->processReplacing(feed.inputs, feed.outputs, kBlockFrames);
        transport.advance();
    };
    auto playLoud = [&] {
        feed.play(loudInput());
        for (int b = 0; b < kLoudBlocks; ++b) playBlock();
        feed.play(silence());
    };

    const bool afterLoud = mode.input == Input::silenceAfterLoud;
    if (afterLoud) playLoud();
    if (mode.input == Input::silenceOnly) feed.play(silence());
    int silentBlocks = 0;
    for (auto _ : state) {
        if (afterLoud && silentBlocks++ == kSilentBlocks) {
            state.PauseTiming();
            playLoud();
            silentBlocks = 1;
            state.ResumeTiming();
        }
        playBlock();
    }
    bench::countFrames(state, static_cast<double>(state.iterations()) * kBlockFrames);
    plugin->stopProcess();
    plugin->suspend();
}

// The in-process effect's host: the version, and a transport standing still at the first beat.
VstTimeInfo stillTime = [] {
    VstTimeInfo info;
    bench::Transport().describe(&info);
    return info;
}();

// The filter alone as the chain runs it on separate host buffers: both channels at once on the
// block's copy of its state, with the coefficients computed at every frame from the cutoff, here
// program 0's manual cutoff with its resonance and filter type, read as the chain reads them.
void filterStage(benchmark::State& state) {
    vsthost::InProcessHost host(&stillTime);
    auto effect = std::make_unique<MyVst>(vsthost::InProcessHost::callback);
    host.attach(effect->getAeffect());
    if (!effect->isUsable()) {
        state.SkipWithError("the effect could not allocate its buffers");
        return;
    }
    bench::BlockFeed feed(normalInput());
    for (auto _ : state) {
        feed.next();
        DenormalsOff denormalsOff;
        chain::Filter f = effect->filter;
        for (int32_t i = 0; i < kBlockFrames; ++i) {
            const stage::FilterCoefficients k =
                stage::filterCoefficients(effect->fManualFreq, effect->fFilterQ);
            stage::PairedSamples::filter(f, k, effect->fFilterType, &feed.in[0][i], &feed.in[1][i],
                                         &feed.out[0][i], &feed.out[1][i]);
        }
        effect->filter = f;
        benchmark::ClobberMemory();
    }
    bench::countFrames(state, static_cast<double>(state.iterations()) * kBlockFrames);
}

// A mono equaliser: one instance per channel, as a host runs a mono effect on a stereo track.
// All four bands cut or boost, so none of them is skipped as flat.
void thirdParty(benchmark::State& state) {
    std::unique_ptr<vsthost::Plugin> channel[2];
    for (auto& plugin : channel) {
        plugin = openPlugin(state, kThirdPartyPath);
        if (!plugin) return;
        if (plugin->numInputs() != 1 || plugin->numOutputs() != 1) {
            state.SkipWithError("expected a mono plug-in");
            return;
        }
        // Boost/Cut 1, 2, low shelf and high shelf, on a scale of -50 to +20 dB.
        const struct {
            int32_t index;
            float value;
        } settings[] = {
            {0, 56.0f / 70.0f}, {3, 46.0f / 70.0f}, {6, 53.0f / 70.0f}, {8, 47.0f / 70.0f}};
        for (const auto& s : settings) plugin->setParameter(s.index, s.value);
        plugin->resume();
        plugin->startProcess();
    }

    bench::Transport transport;
    bench::BlockFeed feed(normalInput());
    for (auto _ : state) {
        feed.next();
        for (int c = 0; c < 2; ++c) {
            transport.describe(&channel[c]->timeInfo);
            channel[c]->processReplacing(&feed.inputs[c], &feed.outputs[c], kBlockFrames);
        }
        transport.advance();
    }
    bench::countFrames(state, static_cast<double>(state.iterations()) * kBlockFrames);
    for (auto& plugin : channel) {
        plugin->stopProcess();
        plugin->suspend();
    }
}

// The plug-in writes its dump file into the user's state folder: here, a temporary one.
class TemporaryStateFolder {
public:
    TemporaryStateFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brakvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            path = pattern;
            setenv("XDG_STATE_HOME", path.c_str(), 1);
        }
    }
    ~TemporaryStateFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }

private:
    std::string path;
};

}  // namespace

int main(int argc, char** argv) {
    TemporaryStateFolder state;
    auto timed = [](benchmark::internal::Benchmark* b) {
        b->UseRealTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics(bench::kFastest,
                                                                           bench::fastest);
    };
    std::vector<bench::ModeRow> rows;
    for (const ChainMode& mode : kChainModes) {
        rows.push_back(mode.row);
        timed(benchmark::RegisterBenchmark(mode.row.benchmark, chainMode, mode));
    }
    timed(benchmark::RegisterBenchmark(kFilterStage, filterStage));
    timed(benchmark::RegisterBenchmark(kThirdParty, thirdParty));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::SummaryReporter reporter(rows, kFilterStage, kThirdParty, "ZamEQ2");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
