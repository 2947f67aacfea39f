/*
 * Renders a signal through a CLAP instance block by block, turning settings, programs and
 * transport from the effect's units into CLAP's. The preset is loaded first; each block then gets
 * the changes that fall within it, the transport at its first frame and pointers straight into the
 * input and output. The instance must already be started, with room for blocks of setup.block
 * frames.
 */
#include "ClapRenders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ParameterTable.h"

namespace claptest {

namespace {

// Intervals between steps, one fewer than the steps: 5 steps give 4, so plain values run from 0 to
// 4. The result 0 marks a continuous setting.
int32_t stepsOf(int32_t index) {
    return kParameters[index].steps > 0 ? kParameters[index].steps - 1 : 0;
}

clap_beattime beats(double quarters) {
    return static_cast<clap_beattime>(std::llround(quarters * CLAP_BEATTIME_FACTOR));
}

}  // namespace

clap_event_transport_t transportAt(const vsthost::SteadyTransport& steady, int64_t frame) {
    const VstTimeInfo t = steady.at(frame);
    clap_event_transport_t e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    e.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
              CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
              CLAP_TRANSPORT_IS_PLAYING;
    e.song_pos_beats = beats(t.ppqPos);
    e.song_pos_seconds =
        static_cast<clap_sectime>(std::llround(t.samplePos / t.sampleRate * CLAP_SECTIME_FACTOR));
    e.tempo = t.tempo;
    e.bar_start = beats(t.barStartPos);
    // Bars are 4 quarters long and count from 0: a bar starting at quarter 8 is bar 2.
    e.bar_number = static_cast<int32_t>(t.barStartPos / 4.0);
    e.tsig_num = 4;
    e.tsig_denom = 4;
    return e;
}

double plainOf(int32_t index, float value) {
    const int32_t steps = stepsOf(index);
    return steps > 0 ? std::round(value * steps) : value;
}

// Only for a stepped setting, since it divides by the intervals. The nearest float to 7 / 10 is
// about 0.69999999, below the place, so the next one up is returned.
float stepValue(int32_t index, int32_t step) {
    const int32_t steps = stepsOf(index);
    const double place = static_cast<double>(step) / steps;
    float v = static_cast<float>(place);
    if (static_cast<double>(v) < place) v = std::nextafter(v, 2.0f);
    return v;
}

Stereo renderClap(Instance& plugin, const Stereo& in, const RenderSetup& setup) {
    if (setup.program >= 0) {
        const auto* presets = plugin.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
        const std::string key = std::to_string(setup.program);
        EXPECT_TRUE(presets->from_location(plugin.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                           nullptr, key.c_str()));
    }
    std::srand(1);
    const vsthost::SteadyTransport steady = testing_support::steadyOf(setup);
    const auto frames = static_cast<int64_t>(in.size());
    Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    // Carries on from block to block, so the changes must be sorted by frame. With blocks of 64, a
    // change at frame 70 goes to the second block at time 6.
    size_t next = 0;
    for (int64_t b = 0; b < frames; b += setup.block) {
        const int64_t end = std::min<int64_t>(b + setup.block, frames);
        InputEvents events;
        for (; next < setup.changes.size() && setup.changes[next].frame < end; ++next) {
            const Change& c = setup.changes[next];
            if (c.index == Change::kProgram) {
                ADD_FAILURE() << "a CLAP host loads a preset between blocks, not at a frame";
                continue;
            }
            events.param(static_cast<uint32_t>(c.frame - b), static_cast<clap_id>(c.index),
                         plainOf(c.index, c.value));
        }
        const clap_event_transport_t transport = transportAt(steady, b);
        Instance::Block block;
        block.in[0] = &in.l[b];
        block.in[1] = &in.r[b];
        block.out[0] = &out.l[b];
        block.out[1] = &out.r[b];
        block.frames = static_cast<uint32_t>(end - b);
        block.events = &events;
        block.transport = setup.transport ? &transport : nullptr;
        if (plugin.process(block) != CLAP_PROCESS_CONTINUE)
            ADD_FAILURE() << "process refused at " << b;
    }
    return out;
}

}  // namespace claptest
