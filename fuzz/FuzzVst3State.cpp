// libFuzzer target: the input is a state for our VST 3 plug-in's component, handed to setState as
// a host hands a state from a session or a preset file, through the module's factory.
//
// One instance, set up once (stereo, 44.1 kHz, blocks of 512, active and processing). For each
// input: setState with its bytes, the same bytes to the controller's setComponentState, then a
// block of a sine. What is checked, besides what AddressSanitizer and UndefinedBehaviorSanitizer
// see:
//   - whether or not it took the state, the block's every output sample is written and finite:
//     a state that passes the reader holds only values the effect can play;
//   - a state it took reads back with getState, and that reads back the same once more;
//   - the default state, set again after every input, reads back as it was.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Vst3Plugin.h"

namespace {

constexpr int32_t kFrames = 512;
constexpr float kUnwritten = -12345.25f;

struct Instance {
    std::unique_ptr<vst3host::Plugin> plugin;
    std::vector<uint8_t> defaults;
    float in[2][kFrames], out[2][kFrames];
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "FuzzVst3State: %s\n", what);
    std::abort();
}

Instance& instance() {
    static Instance* made = [] {
        auto* i = new Instance;
        std::string error;
        i->plugin = vst3host::Plugin::load(BRAKVANE_VST3_BUNDLE, &error);
        if (!i->plugin || !i->plugin->prepare(44100.0, kFrames, &error) ||
            !i->plugin->start(&error)) {
            std::fprintf(stderr, "FuzzVst3State: %s\n", error.c_str());
            std::abort();
        }
        if (!i->plugin->componentState(&i->defaults)) fail("getState refused the default state");
        for (int c = 0; c < 2; ++c)
            for (int32_t f = 0; f < kFrames; ++f) i->in[c][f] = 0.25f * std::sin(0.05f * f + c);
        return i;
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Instance& i = instance();
    vst3host::Plugin& p = *i.plugin;
    const std::vector<uint8_t> bytes(data, data + size);
    const bool took = p.setComponentState(bytes) == vst3::kResultOk;
    vst3host::MemoryStream toController(bytes);
    p.controller()->setComponentState(&toController);
    if (took) {
        std::vector<uint8_t> once, twice;
        if (!p.componentState(&once)) fail("getState refused after a state it took");
        if (p.setComponentState(once) != vst3::kResultOk || !p.componentState(&twice) ||
            twice != once)
            fail("a state read back does not read back the same once more");
    }

    float* ins[2] = {i.in[0], i.in[1]};
    float* outs[2] = {i.out[0], i.out[1]};
    for (auto& c : i.out)
        for (float& v : c) v = kUnwritten;
    p.process(ins, outs, kFrames);
    for (int32_t c = 0; c < p.mainChannels(vst3::kOutput) && c < 2; ++c)
        for (float v : i.out[c]) {
            if (v == kUnwritten) fail("an output sample was not written");
            if (!std::isfinite(v)) fail("the output is not finite");
        }

    std::vector<uint8_t> back;
    if (p.setComponentState(i.defaults) != vst3::kResultOk || !p.componentState(&back) ||
        back != i.defaults)
        fail("the default state set again does not read back as it was");
    return 0;
}
