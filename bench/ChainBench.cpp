// Speed of the signal chain as a host meets it: the built plug-in, loaded by path and driven
// block by block with a running transport, in each modulation mode; the same modes through the
// LV2 plug-in, loaded by its descriptor, and the VST 3 bundle and the CLAP library, where the
// build makes them, to show what the adapter costs; next to them the filter stage alone
// (in-process) and a third-party plug-in on the same input. One table sums it up.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BenchInput.h"
#include "ClapHost.h"
#include "FloatMode.h"
#include "InProcessHost.h"
#include "Lv2Host.h"
#include "MyVst.h"
#include "MyVstChain.h"
#include "MyVstSamples.h"
#include "MyVstState.h"
#include "Ports.h"
#include "SummaryReporter.h"
#include "Vst3Plugin.h"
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

// An LV2 row costs at most this many times the chain row of its mode.
constexpr double kLv2Cost = 1.02;

// The same work through the LV2 plug-in, driven as Ardour drives it: the ports hold program 0's
// values with the mode's switches (the effect, created at program 0, is told only those), and
// every block brings the transport's position. The host's share, writing the positions, is done
// before the timing (a thousand blocks' worth, played round), as the VST 2 rows' host does its
// share at the cost of a few stores: what is timed is what the plug-in does.
void lv2Mode(benchmark::State& state, const ChainMode& mode) {
    lv2host::Library library(BRAKVANE_LV2_BINARY);
    const LV2_Descriptor* descriptor = library.descriptor(0);
    if (!descriptor) {
        state.SkipWithError(library.error().c_str());
        return;
    }
    auto program0 = openPlugin(state, BRAKVANE_PLUGIN);  // the values of program 0
    if (!program0) return;
    program0->setProgram(0);
    float controls[lv2ports::kEndOfControls] = {};
    for (uint32_t p = lv2ports::kFirstControl; p < lv2ports::kEndOfControls; ++p)
        if (lv2ports::isControlInput(lv2ports::kPortParameter.of[p]))
            controls[p] = program0->getParameter(lv2ports::kPortParameter.of[p]);
    controls[lv2ports::portOf(kSync)] = mode.sync;
    controls[lv2ports::portOf(kModSource)] = mode.modSource;
    controls[lv2ports::portOf(kScrambleDry)] = mode.scrambleDry;
    controls[lv2ports::portOf(kScrambleWet)] = mode.scrambleWet;

    lv2host::UridMap map;
    lv2host::Features features(map, true, kBlockFrames);
    lv2host::Instance instance(descriptor, bench::kSampleRate, features, BRAKVANE_LV2_BUNDLE);
    if (!instance.valid()) {
        state.SkipWithError("the LV2 plug-in did not instantiate");
        return;
    }
    bench::BlockFeed feed(normalInput());
    lv2host::EventBuffer events(map);
    constexpr int kPositions = 1024;
    std::vector<std::unique_ptr<lv2host::EventBuffer>> positions;
    const double framesPerBeat = bench::kSampleRate * 60.0 / bench::kTempo;
    for (int b = 0; b < kPositions; ++b) {
        const double frame = static_cast<double>(b) * kBlockFrames;
        lv2host::Position p;
        p.frame = static_cast<int64_t>(frame);
        p.bar = static_cast<int64_t>(frame / (4.0 * framesPerBeat));
        p.barBeat = static_cast<float>(frame / framesPerBeat - 4.0 * static_cast<double>(p.bar));
        p.beatsPerMinute = static_cast<float>(bench::kTempo);
        positions.emplace_back(new lv2host::EventBuffer(map, 512));
        positions.back()->position(0, p);
    }
    instance.connect(lv2ports::kInLeft, feed.in[0]);
    instance.connect(lv2ports::kInRight, feed.in[1]);
    instance.connect(lv2ports::kOutLeft, feed.out[0]);
    instance.connect(lv2ports::kOutRight, feed.out[1]);
    instance.connect(lv2ports::kEvents, events.sequence());
    for (uint32_t p = lv2ports::kFirstControl; p < lv2ports::kEndOfControls; ++p)
        instance.connect(p, &controls[p]);
    instance.activate();

    int block = 0;
    for (auto _ : state) {
        feed.next();
        instance.connect(lv2ports::kTransport, positions[block]->sequence());
        instance.run(kBlockFrames);
        block = (block + 1) % kPositions;
    }
    bench::countFrames(state, static_cast<double>(state.iterations()) * kBlockFrames);
    instance.deactivate();
}

#ifdef BRAKVANE_VST3_BUNDLE
// A VST 3 row costs at most this many times the chain row of its mode.
constexpr double kVst3Cost = 1.02;

// The same work through the VST 3 bundle, driven as a DAW drives it: program 0 selected and the
// mode's switches set through their parameters (whose ids are the VST 2 indices), the transport
// in every block's context. The first block, before the timing, hands the settings over.
void vst3Mode(benchmark::State& state, const ChainMode& mode) {
    std::string error;
    auto plugin = vst3host::Plugin::load(BRAKVANE_VST3_BUNDLE, &error);
    if (!plugin || !plugin->prepare(bench::kSampleRate, kBlockFrames, &error) ||
        !plugin->start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    plugin->setProgram(0);
    plugin->setParameter(kSync, mode.sync);
    plugin->setParameter(kModSource, mode.modSource);
    plugin->setParameter(kScrambleDry, mode.scrambleDry);
    plugin->setParameter(kScrambleWet, mode.scrambleWet);

    bench::Transport transport;
    bench::BlockFeed feed(normalInput());
    VstTimeInfo time{};
    auto playBlock = [&] {
        feed.next();
        transport.describe(&time);
        plugin->setTransport(&time);
        plugin->process(feed.inputs, feed.outputs, kBlockFrames);
        transport.advance();
    };
    playBlock();
    for (auto _ : state) playBlock();
    bench::countFrames(state, static_cast<double>(state.iterations()) * kBlockFrames);
    plugin->stop();
}
#endif

#ifdef BRAKVANE_CLAP_MODULE
// A CLAP row costs at most this many times the chain row of its mode.
constexpr double kClapCost = 1.02;

// The same work through the CLAP library, driven as a DAW drives it: program 0 as the first of
// the presets its discovery tells of, loaded through preset-load, the mode's switches as values
// over their parameters' ranges (whose ids are the VST 2 indices) flushed while inactive, the
// transport with every block. The first block, before the timing, hands the settings over.
void clapMode(benchmark::State& state, const ChainMode& mode) {
    std::string error;
    auto plugin = claphost::Plugin::load(BRAKVANE_CLAP_MODULE, &error);
    if (!plugin) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<claphost::Preset> presets = claphost::discoverPresets(plugin->module());
    if (presets.empty() || !plugin->loadPreset(presets[0])) {
        state.SkipWithError("program 0 could not be loaded as a preset");
        return;
    }
    for (const auto& [id, value] : {std::pair<clap_id, float>{kSync, mode.sync},
                                    {kModSource, mode.modSource},
                                    {kScrambleDry, mode.scrambleDry},
                                    {kScrambleWet, mode.scrambleWet}}) {
        const auto index = plugin->parameterIndex(id);
        const auto info = index ? plugin->parameterInfo(*index) : std::nullopt;
        if (!info) {
            state.SkipWithError("a switch of the mode is no parameter");
            return;
        }
        plugin->setParameter(id, info->min_value + value * (info->max_value - info->min_value));
    }
    plugin->flush();
    if (!plugin->start(bench::kSampleRate, kBlockFrames, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }

    bench::Transport transport;
    bench::BlockFeed feed(normalInput());
    VstTimeInfo time{};
    auto playBlock = [&] {
        feed.next();
        transport.describe(&time);
        plugin->setTransport(&time);
        plugin->process(feed.inputs, feed.outputs, kBlockFrames);
        transport.advance();
    };
    playBlock();
    for (auto _ : state) playBlock();
    bench::countFrames(state, static_cast<double>(state.iterations()) * kBlockFrames);
    plugin->stop();
}
#endif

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
        b->UseRealTime()
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics(bench::kFastest, bench::fastest);
    };
    std::vector<bench::ModeRow> rows;
    for (const ChainMode& mode : kChainModes) {
        rows.push_back(mode.row);
        timed(benchmark::RegisterBenchmark(mode.row.benchmark, chainMode, mode));
    }
    // Each other format's plug-in in each mode on music, held against the VST 2 plug-in in that
    // mode. The rows point into the names: room for all of them first, so that none moves.
    std::vector<std::pair<std::string, std::string>> names;  // benchmark, table label
    names.reserve(3 * std::size(kChainModes));
    auto formatRows = [&](const char* prefix, const char* label, double cost,
                          void (*run)(benchmark::State&, const ChainMode&)) {
        for (const ChainMode& mode : kChainModes) {
            if (mode.input != Input::music) continue;
            const std::string name = mode.row.benchmark;
            names.emplace_back(prefix + name.substr(name.find('/') + 1),
                               std::string(label) + mode.row.mode);
            rows.push_back({names.back().first.c_str(),
                            names.back().second.c_str(),
                            0,
                            0,
                            {{mode.row.benchmark, cost}, {}}});
            timed(benchmark::RegisterBenchmark(rows.back().benchmark, run, mode));
        }
    };
    formatRows("lv2/", "LV2 ", kLv2Cost, lv2Mode);
#ifdef BRAKVANE_VST3_BUNDLE
    formatRows("vst3/", "VST 3 ", kVst3Cost, vst3Mode);
#endif
#ifdef BRAKVANE_CLAP_MODULE
    formatRows("clap/", "CLAP ", kClapCost, clapMode);
#endif
    timed(benchmark::RegisterBenchmark(kFilterStage, filterStage));
    timed(benchmark::RegisterBenchmark(kThirdParty, thirdParty));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::SummaryReporter reporter(rows, kFilterStage, kThirdParty, "ZamEQ2");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
