// libFuzzer target: the input is a state for our VST 3 plug-in's component, handed to setState as
// a host hands a state from a session or a preset file, through the module's factory.
//
// For each input a fresh instance of the processor and its controller from the module loaded
// once, set up as a host sets it up (stereo, 44.1 kHz, blocks of 512, active and processing):
// setState with the input's bytes, the same bytes to the controller's setComponentState, then a
// block of a sine. What is checked, besides what AddressSanitizer and UndefinedBehaviorSanitizer
// see:
//   - the block's every output sample is written;
//   - its output is finite unless the input is a record whose values the effect may not take:
//     one that the state record's reader takes with a value outside 0..1 (a reading of the
//     effect's own, as Release's up to 2, or one that no host saved) may leave the filter with
//     huge state, so that only the sanitizers judge then;
//   - a state it took reads back with getState after the block, and that, set again, reads back
//     the same after the next one.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "StateRecord.h"
#include "Vst3Plugin.h"

namespace {

constexpr int32_t kFrames = 512;
constexpr float kUnwritten = -12345.25f;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "FuzzVst3State: %s\n", what.c_str());
    std::abort();
}

std::shared_ptr<vst3host::Module> module() {
    static const std::shared_ptr<vst3host::Module> loaded = [] {
        std::string error;
        auto m = vst3host::Module::load(BRAKVANE_VST3_BUNDLE, &error);
        if (!m || !m->firstOf(vst3::kAudioEffectClass)) fail("no effect class: " + error);
        return m;
    }();
    return loaded;
}

// Whether the effect must give finite output after these bytes: anything but a record it reads
// with a value outside 0..1.
bool mustBeFinite(const std::vector<uint8_t>& bytes) {
    state_record::State state;
    if (!state_record::read(bytes.data(), bytes.size(), &state)) return true;
    for (float v : state.values)
        if (!(v >= 0.0f && v <= 1.0f)) return false;
    return true;
}

struct Block {
    float in[2][kFrames], out[2][kFrames];
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    Block() {
        for (int c = 0; c < 2; ++c)
            for (int32_t f = 0; f < kFrames; ++f) in[c][f] = 0.25f * std::sin(0.05f * f + c);
    }
    void play(vst3host::Plugin& p, bool finite) {
        for (auto& c : out)
            for (float& v : c) v = kUnwritten;
        p.process(ins, outs, kFrames);
        for (int32_t c = 0; c < p.mainChannels(vst3::kOutput) && c < 2; ++c)
            for (float v : out[c]) {
                if (v == kUnwritten) fail("an output sample was not written");
                if (finite && !std::isfinite(v)) fail("the output is not finite");
            }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto plugin =
        vst3host::Plugin::create(module(), *module()->firstOf(vst3::kAudioEffectClass), &error);
    if (!plugin || !plugin->prepare(44100.0, kFrames, &error) || !plugin->start(&error))
        fail(error);
    vst3host::Plugin& p = *plugin;
    const std::vector<uint8_t> bytes(data, data + size);
    const bool took = p.setComponentState(bytes) == vst3::kResultOk;
    vst3host::MemoryStream toController(bytes);
    p.controller()->setComponentState(&toController);
    const bool finite = mustBeFinite(bytes);
    Block block;
    block.play(p, finite);
    if (took) {
        std::vector<uint8_t> once, twice;
        if (!p.componentState(&once)) fail("getState refused after a state it took");
        if (p.setComponentState(once) != vst3::kResultOk) fail("its own state refused");
        block.play(p, finite);
        if (!p.componentState(&twice) || twice != once)
            fail("a state read back does not read back the same once more");
    }
    return 0;
}
