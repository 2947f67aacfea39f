#include "Renders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Identity.h"
#include "ParameterTable.h"

namespace vst3test {

Stereo renderVst3(Plugin& plugin, const Stereo& in, const RenderSetup& setup) {
    std::srand(1);
    const vsthost::SteadyTransport steady = steadyOf(setup);
    const auto frames = static_cast<int64_t>(in.size());
    Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    size_t next = 0;
    for (int64_t b = 0; b < frames; b += setup.block) {
        const int64_t end = std::min<int64_t>(b + setup.block, frames);
        ParamChanges changes;
        if (b == 0 && setup.program >= 0)
            changes.add(identity::kVst3ProgramChangeId, 0, setup.program / 15.0);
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

}  // namespace vst3test
