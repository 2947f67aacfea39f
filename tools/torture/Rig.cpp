#include "Rig.h"

#include <cmath>
#include <cstring>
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

bool allFinite(const std::vector<float>& samples) {
    for (float v : samples)
        if (!std::isfinite(v)) return false;
    return true;
}

std::vector<float> readParameters(vsthost::Plugin& plugin) {
    std::vector<float> values;
    for (int32_t i = 0; i < plugin.numParams(); ++i) values.push_back(plugin.getParameter(i));
    return values;
}

int32_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return int32_t(i);
    return a.size() == b.size() ? -1 : int32_t(std::min(a.size(), b.size()));
}

std::unique_ptr<Rig> Rig::load(const PluginInfo& info, Report& report) {
    std::string error;
    auto plugin = vsthost::Plugin::load(info.path, &error);
    if (!plugin) {
        report.fail("cannot load a new instance: " + error);
        return nullptr;
    }
    return std::unique_ptr<Rig>(new Rig(info, std::move(plugin)));
}

Rig::Rig(const PluginInfo& info, std::unique_ptr<vsthost::Plugin> plugin)
    : info_(info), plugin_(std::move(plugin)) {
    writeTimeInfo();
}

Rig::~Rig() {
    if (resumed_) {
        plugin_->stopProcess();
        plugin_->suspend();
    }
}

void Rig::prepare(float sampleRate, int32_t blockSize) {
    if (!opened_) {
        plugin_->open();
        opened_ = true;
        initialParameters = readParameters(*plugin_);
        initialProgram = plugin_->program();
    }
    transport.sampleRate = sampleRate;
    plugin_->setSampleRate(sampleRate);
    plugin_->setBlockSize(blockSize);
}

void Rig::start(float sampleRate, int32_t blockSize) {
    prepare(sampleRate, blockSize);
    resume();
}

void Rig::resume() {
    plugin_->resume();
    plugin_->startProcess();
    resumed_ = true;
}

void Rig::suspend() {
    plugin_->stopProcess();
    plugin_->suspend();
    resumed_ = false;
}

void Rig::writeTimeInfo() {
    VstTimeInfo& t = plugin_->timeInfo;
    t = VstTimeInfo{};
    t.samplePos = transport.samplePos;
    t.sampleRate = transport.sampleRate;
    t.ppqPos = transport.ppq;
    t.tempo = transport.tempo;
    t.barStartPos = std::floor(transport.ppq / 4.0) * 4.0;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    t.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (transport.playing) t.flags |= kVstTransportPlaying;
}

Block Rig::process(int32_t frames, const Signal& signal, bool inPlace) {
    const size_t n = frames > 0 ? size_t(frames) : 0;
    const int32_t channels = std::max(ins(), outs());
    in_.assign(channels, std::vector<float>(n));
    out_.assign(channels, std::vector<float>(n, kUnwritten));
    for (int32_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < n; ++i) in_[c][i] = signal(c, frame_ + int64_t(i));

    std::vector<float*> inputs, outputs;
    for (int32_t c = 0; c < channels; ++c) {
        inputs.push_back(in_[c].data());
        outputs.push_back(inPlace ? in_[c].data() : out_[c].data());
    }
    if (transport.automatic) writeTimeInfo();
    const uint64_t controlWord = vsthost::floatControlWord();
    plugin_->processReplacing(inputs.data(), outputs.data(), frames);
    Block block;
    block.controlWordKept = vsthost::floatControlWord() == controlWord;
    if (inPlace) out_ = in_;

    for (int32_t c = 0; c < outs(); ++c)
        for (float v : out_[c]) {
            if (!inPlace && v == kUnwritten)
                block.written = false;
            else if (!std::isfinite(v))
                block.finite = false;
            else
                block.peak = std::max(block.peak, std::fabs(v));
        }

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

void Rig::restore() {
    if (resumed_) suspend();
    plugin_->timeInfoAvailable = true;
    transport = Transport{};
    if (plugin_->numPrograms() > 0) plugin_->setProgram(initialProgram);
    for (int32_t i = 0; i < int32_t(initialParameters.size()); ++i)
        plugin_->setParameter(i, initialParameters[i]);
    start(44100.0f, 512);
}

}  // namespace torture
