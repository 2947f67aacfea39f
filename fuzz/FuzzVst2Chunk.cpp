// libFuzzer target: the input is a chunk for our VST 2 plug-in, handed to effSetChunk as a host
// hands over a chunk from a session or an .fxp/.fxb file, first as a bank's and then as a
// program's, to one fresh effect created through its entry function.
//
// After each, a block of a sine. What is checked, besides what AddressSanitizer and
// UndefinedBehaviorSanitizer see:
//   - effSetChunk takes exactly what the records' readers take (StateRecord.h), and a chunk it
//     refuses leaves the effect's chunks as they were;
//   - the block's every output sample is written, and finite unless the chunk taken holds a value
//     outside 0..1 (a reading of the effect's own, as Release's up to 2, or one no host saved),
//     which may leave the filter with huge state, so that only the sanitizers judge then;
//   - a chunk it took reads back with effGetChunk, and that, set again, reads back the same.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "InProcessHost.h"
#include "MyVstMain.h"
#include "StateRecord.h"
#include "aeffectx.h"

namespace {

constexpr int32_t kFrames = 512;
constexpr float kUnwritten = -12345.25f;

VstTimeInfo hostTime;
vsthost::InProcessHost host;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "brakvane_fuzz_vst2chunk: %s\n", what);
    std::abort();
}

using Bytes = std::vector<uint8_t>;

bool inRange(const state_record::State& state) {
    for (float v : state.values)
        if (!(v >= 0.0f && v <= 1.0f)) return false;
    return true;
}

// Whether the effect takes these bytes, and whether its output must then be finite.
bool takes(const Bytes& bytes, bool preset, bool* finite) {
    if (preset) {
        state_record::State state;
        if (!state_record::read(bytes.data(), bytes.size(), &state)) return false;
        *finite = inRange(state);
        return true;
    }
    bank_record::Bank bank;
    if (!bank_record::read(bytes.data(), bytes.size(), &bank)) return false;
    *finite = inRange(bank.current);
    return true;
}

class Effect {
public:
    Effect() {
        hostTime = VstTimeInfo{};
        hostTime.sampleRate = 44100.0;
        hostTime.tempo = 120.0;
        hostTime.timeSigNumerator = hostTime.timeSigDenominator = 4;
        hostTime.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid;
        host.time = &hostTime;
        effect_ = main_plugin(vsthost::InProcessHost::callback);
        if (!effect_) fail("the entry function created no effect");
        host.attach(effect_);
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, kFrames);
        dispatch(effMainsChanged, 0, 1);
    }
    ~Effect() {
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
    }

    Bytes chunk(bool preset) {
        void* data = nullptr;
        const intptr_t size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
        if (!data || size <= 0) fail("effGetChunk gave no chunk");
        return Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }

    // A copy of exactly its size, so that a read past its end is seen.
    bool setChunk(const Bytes& bytes, bool preset) {
        Bytes copy(bytes);
        return dispatch(effSetChunk, preset ? 1 : 0, intptr_t(copy.size()),
                        copy.empty() ? nullptr : copy.data()) != 0;
    }

    void play(bool finite) {
        float in[2][kFrames], out[2][kFrames];
        for (int c = 0; c < 2; ++c)
            for (int32_t f = 0; f < kFrames; ++f) {
                in[c][f] = 0.25f * std::sin(0.05f * f + c);
                out[c][f] = kUnwritten;
            }
        float* ins[2] = {in[0], in[1]};
        float* outs[2] = {out[0], out[1]};
        effect_->processReplacing(effect_, ins, outs, kFrames);
        hostTime.ppqPos += kFrames / hostTime.sampleRate * hostTime.tempo / 60.0;
        for (const auto& channel : out)
            for (float v : channel) {
                if (v == kUnwritten) fail("an output sample was not written");
                if (finite && !std::isfinite(v)) fail("the output is not finite");
            }
    }

private:
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }

    AEffect* effect_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::srand(1);  // the scramble draws its slices from rand(): the same input, the same run
    const Bytes bytes(data, data + size);
    Effect effect;
    bool finite = true;
    for (const bool preset : {false, true}) {
        const Bytes before = effect.chunk(false);
        bool finiteAfter = true;
        const bool expected = takes(bytes, preset, &finiteAfter);
        const bool took = effect.setChunk(bytes, preset);
        if (took != expected) fail("effSetChunk did not answer as the record's reader");
        if (!took && effect.chunk(false) != before) fail("a refused chunk changed the effect");
        if (took) finite = finite && finiteAfter;  // huge filter state may outlast the values
        effect.play(finite);
        if (took) {
            const Bytes once = effect.chunk(preset);
            if (!effect.setChunk(once, preset)) fail("its own chunk refused");
            effect.play(finite);
            if (effect.chunk(preset) != once) fail("a chunk read back does not read back the same");
        }
    }
    return 0;
}
