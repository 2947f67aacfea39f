// libFuzzer target: the input is a state for our CLAP plug-in, handed to its state extension's
// load as a host hands a state from a session or a preset file, through the library's entry and
// factory.
//
// For each input a fresh instance from the library loaded once, activated as a host activates it
// (44.1 kHz, blocks of 1 to 512) and processing: state.load with the input's bytes through a
// stream that hands over as many as asked, one a read or seven a read (by the input's length, so
// that every seed meets each shape), then a block of a sine. What is checked, besides what
// AddressSanitizer and UndefinedBehaviorSanitizer see:
//   - the block's every output sample is written;
//   - its output is finite unless the input is a record whose values the effect may not take:
//     one that the state record's reader takes with a value outside 0..1 may leave the filter
//     with huge state, so that only the sanitizers judge then;
//   - a state it took saves after the block, and that, loaded again, saves the same after the
//     next one.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ClapHost.h"
#include "StateRecord.h"

namespace {

constexpr uint32_t kFrames = 512;
constexpr float kUnwritten = -12345.25f;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "FuzzClapState: %s\n", what.c_str());
    std::abort();
}

std::shared_ptr<claphost::Module> module() {
    static const std::shared_ptr<claphost::Module> loaded = [] {
        std::string error;
        auto m = claphost::Module::load(BRAKVANE_CLAP_MODULE, &error);
        if (!m) fail("cannot load the library: " + error);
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
            for (uint32_t f = 0; f < kFrames; ++f) in[c][f] = 0.25f * std::sin(0.05f * f + c);
    }
    void play(claphost::Plugin& p, bool finite) {
        for (auto& c : out)
            for (float& v : c) v = kUnwritten;
        if (p.process(ins, outs, kFrames) == CLAP_PROCESS_ERROR) fail("process answered an error");
        for (uint32_t c = 0; c < p.mainChannels(false) && c < 2; ++c)
            for (float v : out[c]) {
                if (v == kUnwritten) fail("an output sample was not written");
                if (finite && !std::isfinite(v)) fail("the output is not finite");
            }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto plugin = claphost::Plugin::create(module(), std::string(), &error);
    if (!plugin || !plugin->start(44100.0, kFrames, &error)) fail(error);
    claphost::Plugin& p = *plugin;
    const std::vector<uint8_t> bytes(data, data + size);
    const uint64_t perCall[] = {0, 1, 7};
    const bool took = p.loadState(bytes, {perCall[size % 3], -1});
    const bool finite = mustBeFinite(bytes);
    Block block;
    block.play(p, finite);
    if (took) {
        std::vector<uint8_t> once, twice;
        if (!p.saveState(&once)) fail("state.save refused after a state it took");
        if (!p.loadState(once)) fail("its own state refused");
        block.play(p, finite);
        if (!p.saveState(&twice) || twice != once)
            fail("a state saved does not save the same once loaded again");
    }
    return 0;
}
