#include "Rig.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "FloatControl.h"

namespace torture {

namespace {

// Written into every output sample before a block: a value no effect produces from normal input.
constexpr float kUnwritten = -12345.25f;

}  // namespace

Signal sine(float amplitude, double hz) {
    return [amplitude, hz](int channel, int64_t frame) {
        const double phase = 2.0 * 3.14159265358979 * hz * double(frame) / 44100.0;
        return static_cast<float>(amplitude * std::sin(phase + 0.5 * channel));
    };
}

Signal noise(float amplitude, uint32_t seed) {
    auto random = std::make_shared<std::mt19937>(seed);
    return [amplitude, random](int, int64_t) {
        return std::uniform_real_distribution<float>(-amplitude, amplitude)(*random);
    };
}

Signal constant(float value) {
    return [value](int, int64_t) { return value; };
}

Signal square(float amplitude, int64_t period) {
    return [amplitude, period](int, int64_t frame) {
        return (frame / (period / 2)) % 2 == 0 ? amplitude : -amplitude;
    };
}

std::string Block::problem() const {
    std::string text;
    auto add = [&text](const char* what) {
        text += (text.empty() ? "" : ", ") + std::string(what);
    };
    if (!finite) add("output not finite");
    if (!written) add("output not fully written");
    return text;
}

bool Rig::start(double rate, int32_t maxBlock, Report& report) {
    if (!prepare(rate, maxBlock, report)) return false;
    activate();
    return true;
}

void Rig::tellSaneTransport() {
    transport.automatic = true;
    transport.known = true;
    transport.playing = true;
    transport.changed = false;
    transport.loopStart = transport.loopEnd = 0.0;
    transport.tempo = 120.0;
}

Block Rig::process(int32_t frames, const Signal& signal) {
    const size_t n = room(frames > 0 ? size_t(frames) : 0);
    for (int32_t c = 0; c < channelsIn(); ++c) {
        float* in = inputBuffer(c);
        for (size_t i = 0; i < n; ++i) in[i] = signal(c, frame_ + int64_t(i));
    }
    // In place, whether every sample was written cannot be told.
    std::vector<bool> inPlace(channelsOut());
    for (int32_t c = 0; c < channelsOut(); ++c) {
        float* out = outputBuffer(c);
        inPlace[c] = c < channelsIn() && out == inputBuffer(c);
        if (!inPlace[c]) std::fill(out, out + n, kUnwritten);
    }
    if (transport.automatic) tell();
    const uint64_t controlWord = vsthost::floatControlWord();
    processBlock(frames);
    Block block;
    block.controlWordKept = vsthost::floatControlWord() == controlWord;

    for (int32_t c = 0; c < channelsOut(); ++c) {
        const float* out = outputBuffer(c);
        for (size_t i = 0; i < n; ++i) {
            const float v = out[i];
            if (!inPlace[c] && v == kUnwritten)
                block.written = false;
            else if (!std::isfinite(v))
                block.finite = false;
            else
                block.peak = std::max(block.peak, std::fabs(v));
        }
    }
    if (!readoutsFinite()) block.finite = false;

    frame_ += int64_t(n);
    if (transport.automatic && transport.playing && transport.sampleRate > 0.0) {
        transport.samplePos += double(n);
        transport.ppq += double(n) / transport.sampleRate * transport.tempo / 60.0;
    }
    return block;
}

Block Rig::run(int blocks, int32_t frames, const Signal& signal) {
    Block last;
    for (int b = 0; b < blocks; ++b) {
        last = process(frames, signal);
        if (!last.ok()) return last;
    }
    return last;
}

}  // namespace torture
