/*
 * Makes a repeatable test input, runs it through either plug-in under one RenderSetup, and counts
 * the frames where two results differ in their bits. Both renderers walk the input block by block
 * with an index into the setup's changes that only moves forward, so the changes must be sorted by
 * frame. The VST 2 path cuts a block into pieces and makes each setting between two calls, whereas
 * the VST 3 path hands over the whole block with the settings queued at their offsets. Both take
 * their positions from the same kind of steady transport and seed rand() before the first block,
 * so a difference in the output comes from the plug-ins or their adapters.
 */
#include "Renders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "Identity.h"
#include "ParameterTable.h"
#include "SteadyTransport.h"
#include "TestSupport.h"
#include "VstHost.h"

namespace vst3test {

namespace {

// Both renderers build their transport here, so rate and tempo cannot drift apart between them.
vsthost::SteadyTransport steadyOf(const RenderSetup& setup) {
    return {setup.rate, setup.tempo, 1, true};
}

// The time information of frame f of the block at b, as the adapter carries it forward from the
// block's start (a 4/4 bar of four quarter notes).
VstTimeInfo timeAt(const vsthost::SteadyTransport& steady, double tempo, double rate, int64_t b,
                   int64_t f) {
    VstTimeInfo t = steady.at(b);
    // The block's first frame keeps the transport's own answer, flags included.
    if (f == b) return t;
    const double moved = static_cast<double>(f - b);
    t.samplePos += moved;
    // At 120 beats a minute and 44100 Hz, 22050 frames further on is 22050 * 120 / (60 * 44100) =
    // 1 quarter note.
    t.ppqPos = t.ppqPos + moved * tempo / (60.0 * rate);
    // Needs the position already moved: with the bar at 0 and the position now 4.5, floor(4.5 / 4)
    // is 1 and the bar start becomes 4. Within the same bar it adds 0.
    t.barStartPos = t.barStartPos + 4.0 * std::floor((t.ppqPos - t.barStartPos) / 4.0);
    // A change of transport is told once, at the block's start; a later piece of the same block
    // must not repeat it.
    t.flags &= ~kVstTransportChanged;
    return t;
}

}  // namespace

Stereo signal(size_t frames, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        // The frequency climbs from 60 Hz towards 3060 Hz and is 1560 Hz halfway. Adding up the
        // phase keeps the sweep free of jumps. The 44100 is fixed, whatever rate the render uses.
        phase += 2.0 * 3.14159265358979 * (60.0 + 3000.0 * i / frames) / 44100.0;
        // Left draws its noise before right from the one generator, so swapping these lines would
        // change the signal for a given seed. The peaks stay within 0.5 on the left and 0.4 on the
        // right.
        s.l[i] = static_cast<float>(0.4 * std::sin(phase)) + noise(random);
        s.r[i] = static_cast<float>(0.3 * std::cos(0.7 * phase)) + noise(random);
    }
    return s;
}

// Loads a new instance for each render, so nothing carries over from an earlier one. If loading
// fails, the test is marked failed and an empty result comes back, which framesThatDiffer counts
// as different in every frame of the other render.
Stereo renderVst2(const Stereo& in, const RenderSetup& setup) {
    std::string error;
    auto plugin = vsthost::Plugin::load(BRAKVANE_PLUGIN, &error);
    if (!plugin) {
        ADD_FAILURE() << error;
        return {};
    }
    plugin->open();
    plugin->setSampleRate(static_cast<float>(setup.rate));
    plugin->setBlockSize(setup.block);
    if (setup.program >= 0) plugin->setProgram(setup.program);
    plugin->timeInfoAvailable = setup.transport;
    plugin->resume();
    plugin->startProcess();
    std::srand(1);  // as the renderer does: the scramble draws its slices from rand()
    const vsthost::SteadyTransport steady = steadyOf(setup);
    const auto frames = static_cast<int64_t>(in.size());
    Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    // The plug-in is given these copies, as the caller's input is const. No piece is longer than a
    // block, so one block of room is enough.
    std::vector<float> copy[2] = {std::vector<float>(setup.block), std::vector<float>(setup.block)};
    size_t next = 0;
    for (int64_t b = 0; b < frames; b += setup.block) {
        const int64_t end = std::min<int64_t>(b + setup.block, frames);
        for (int64_t f = b; f < end;) {
            // The settings at f, in index order, as the adapter gives those of one frame.
            std::vector<Change> here;
            while (next < setup.changes.size() && setup.changes[next].frame <= f)
                here.push_back(setup.changes[next++]);
            // The program's index of -1 sorts before the parameters, so a program change cannot
            // overwrite settings made at its own frame. The sort is stable: of two settings of one
            // parameter, the later in the list still wins.
            std::stable_sort(here.begin(), here.end(),
                             [](const Change& a, const Change& c) { return a.index < c.index; });
            for (const Change& c : here) {
                if (c.index == Change::kBypass)
                    ADD_FAILURE() << "the VST 2 plug-in has no bypass";
                else if (c.index == Change::kProgram)
                    plugin->setProgram(static_cast<int32_t>(c.value));
                else
                    plugin->setParameter(c.index, c.value);
            }
            int64_t to = end;
            // The changes due at f are used up, so the next one lies beyond f and the piece is
            // never empty. With blocks of 512 and changes at 100 and 300, the pieces are 0 to 100,
            // 100 to 300 and 300 to 512.
            if (next < setup.changes.size()) to = std::min(to, setup.changes[next].frame);
            plugin->timeInfo = timeAt(steady, setup.tempo, setup.rate, b, f);
            const auto n = static_cast<size_t>(to - f);
            std::memcpy(copy[0].data(), &in.l[f], n * sizeof(float));
            std::memcpy(copy[1].data(), &in.r[f], n * sizeof(float));
            float* inputs[2] = {copy[0].data(), copy[1].data()};
            float* outputs[2] = {&out.l[f], &out.r[f]};
            plugin->processReplacing(inputs, outputs, static_cast<int32_t>(n));
            f = to;
        }
    }
    return out;
}

// Goes on from whatever the plug-in holds, as nothing is reset here; a caller may restore a state
// first and leave the program at -1 to hear it.
Stereo renderVst3(Plugin& plugin, const Stereo& in, const RenderSetup& setup) {
    // Seeded after the plug-in was started, so numbers drawn before this point do not shift the
    // sequence.
    std::srand(1);
    const vsthost::SteadyTransport steady = steadyOf(setup);
    const auto frames = static_cast<int64_t>(in.size());
    Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    size_t next = 0;
    for (int64_t b = 0; b < frames; b += setup.block) {
        const int64_t end = std::min<int64_t>(b + setup.block, frames);
        ParamChanges changes;
        // Queued ahead of the setup's own changes, so a program change listed at frame 0 comes
        // after it.
        if (b == 0 && setup.program >= 0)
            changes.add(identity::kVst3ProgramChangeId, 0, setup.program / 15.0);
        // Takes the changes up to the block's end, so every offset falls inside the block: with
        // blocks of 512, a change at frame 700 goes to the second block at offset 188.
        for (; next < setup.changes.size() && setup.changes[next].frame < end; ++next) {
            const Change& c = setup.changes[next];
            const auto offset = static_cast<int32_t>(c.frame - b);
            if (c.index == Change::kProgram) {
                changes.add(identity::kVst3ProgramChangeId, offset, c.value / 15.0);
                continue;
            }
            if (c.index == Change::kBypass) {
                changes.add(identity::kVst3BypassId, offset, c.value);
                continue;
            }
            // Release is halved to fit the host's range of 0 to 1. Halving loses no bits, so
            // doubling it gives back the same float.
            const double range = c.index == kRelease ? 2.0 : 1.0;
            changes.add(static_cast<ParamID>(c.index), offset,
                        static_cast<double>(c.value) / range);
        }
        ProcessContext context = contextAt(steady, b);
        Plugin::Block block = blockOf(in, out, b, static_cast<int32_t>(end - b));
        block.changes = &changes;
        block.context = setup.transport ? &context : nullptr;
        if (plugin.process(block) != kResultOk) ADD_FAILURE() << "process refused at " << b;
    }
    return out;
}

// Copies no audio: the block points into both renders, which must outlive its use, and from +
// frames must not pass their end.
Plugin::Block blockOf(const Stereo& in, Stereo& out, int64_t from, int32_t frames) {
    Plugin::Block block;
    block.in[0] = &in.l[from];
    block.in[1] = &in.r[from];
    block.out[0] = &out.l[from];
    block.out[1] = &out.r[from];
    block.frames = frames;
    return block;
}

ProcessContext contextAt(const vsthost::SteadyTransport& steady, int64_t frame) {
    const VstTimeInfo t = steady.at(frame);
    using C = ProcessContext;
    ProcessContext c{};
    // The flags tell the plug-in which fields hold something, so a field filled in below needs its
    // flag here.
    c.state = C::kPlaying | C::kProjectTimeMusicValid | C::kBarPositionValid | C::kTempoValid |
              C::kTimeSigValid;
    c.sampleRate = t.sampleRate;
    c.projectTimeSamples = static_cast<TSamples>(t.samplePos);
    c.projectTimeMusic = t.ppqPos;
    c.barPositionMusic = t.barStartPos;
    c.tempo = t.tempo;
    c.timeSigNumerator = 4;
    c.timeSigDenominator = 4;
    return c;
}

// Compares bits, not values: 0 and -0 differ, and a NaN equals one with the same bits. A frame
// counts once even if both channels differ, and renders of unequal length count as different
// throughout.
size_t framesThatDiffer(const Stereo& a, const Stereo& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += std::memcmp(&a.l[i], &b.l[i], sizeof(float)) != 0 ||
             std::memcmp(&a.r[i], &b.r[i], sizeof(float)) != 0;
    return n;
}

}  // namespace vst3test
