#include "Vst3Rig.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "Identity.h"
#include "Isolate.h"
#include "ParameterTable.h"
#include "Vst3Scenarios.h"
#include "VstPresetFile.h"

namespace torture {

namespace {

// One module per process, shared by its instances as a DAW shares it; unloaded with the last.
std::weak_ptr<vst3host::Module> loaded;

}  // namespace

bool Vst3Info::ours() const {
    const uint32_t* w = identity::kVst3ProcessorId;
    return classId == vst3host::classIdText(vst3::makeUid(w[0], w[1], w[2], w[3]));
}

std::unique_ptr<Vst3Rig> Vst3Rig::load(const Vst3Info& info, Report& report) {
    std::string error;
    std::shared_ptr<vst3host::Module> module = loaded.lock();
    if (!module) {
        module = vst3host::Module::load(info.path, &error);
        if (!module) {
            report.fail("cannot load the module: " + error);
            return nullptr;
        }
        loaded = module;
    }
    const vst3host::ClassInfo* effect = module->firstOf(vst3::kAudioEffectClass);
    if (!effect) {
        report.fail(info.binary + ": the factory has no audio effect class");
        return nullptr;
    }
    auto plugin = vst3host::Plugin::create(module, *effect, &error);
    if (!plugin) {
        report.fail("cannot create a new instance: " + error);
        return nullptr;
    }
    return std::unique_ptr<Vst3Rig>(new Vst3Rig(std::move(plugin), info.ours()));
}

Vst3Rig::Vst3Rig(std::unique_ptr<vst3host::Plugin> plugin, bool ours) : plugin_(std::move(plugin)) {
    // Ours numbers its parameters by their ids, which are the parameter table's indices; the
    // table's rows it leaves out are there to neither set nor read.
    const int32_t count = ours ? kNumParams : plugin_->parameterCount();
    for (int32_t i = 0; i < count; ++i) {
        const auto info = plugin_->parameterInfo(ours ? plugin_->parameterIndex(i) : i);
        ids_.push_back(info ? info->id : vst3::kNoParamId);
        writable_.push_back(info && !(info->flags & vst3::ParameterInfo::kIsReadOnly));
        initial_.push_back(info ? plugin_->parameter(info->id) : 0.0);
    }
    programs_ = plugin_->programCount();
}

Vst3Rig::~Vst3Rig() {
    if (active_) deactivate();
}

bool Vst3Rig::prepare(double rate, int32_t maxBlock, Report& report) {
    if (active_) deactivate();
    transport.sampleRate = rate;
    std::string error;
    if (!plugin_->prepare(rate, maxBlock, &error)) return report.fail(error);
    ins_ = plugin_->mainChannels(vst3::kInput);
    outs_ = plugin_->mainChannels(vst3::kOutput);
    prepared_ = true;
    room(size_t(std::max(maxBlock, 1)));
    return true;
}

void Vst3Rig::activate() {
    std::string error;
    plugin_->start(&error);
    active_ = true;
}

void Vst3Rig::deactivate() {
    plugin_->stop();
    active_ = false;
}

bool Vst3Rig::restore(Report& report) {
    if (active_) deactivate();
    transport = Transport{};
    if (!prepare(44100.0, 512, report)) return false;
    resetParameters();
    activate();
    return true;
}

void Vst3Rig::setParameter(int32_t index, float value) {
    if (writable_[index]) plugin_->setParameter(ids_[index], value);
}

std::optional<float> Vst3Rig::parameter(int32_t index) {
    if (!writable_[index]) return std::nullopt;
    return static_cast<float>(plugin_->parameter(ids_[index]));
}

void Vst3Rig::resetParameters() {
    for (size_t i = 0; i < ids_.size(); ++i)
        if (writable_[i]) plugin_->setParameter(ids_[i], initial_[i]);
}

std::optional<intptr_t> Vst3Rig::sendMidi(const std::vector<MidiMessage>& messages) {
    if (plugin_->busCount(vst3::kEvent, vst3::kInput) < 1) return std::nullopt;
    for (const MidiMessage& m : messages) {
        const uint8_t kind = m.status & 0xF0;
        if (kind != 0x80 && kind != 0x90) continue;  // the events VST 3 has for MIDI's notes
        vst3::Event e{};
        e.sampleOffset = m.frame;
        if (kind == 0x90 && m.data2 > 0) {
            e.type = vst3::Event::kNoteOnEvent;
            e.noteOn = {int16_t(m.status & 15),
                        int16_t(m.data1 & 127),
                        0.0f,
                        float(m.data2 & 127) / 127.0f,
                        0,
                        -1};
        } else {
            e.type = vst3::Event::kNoteOffEvent;
            e.noteOff = {int16_t(m.status & 15), int16_t(m.data1 & 127), 0.0f, -1, 0.0f};
        }
        plugin_->inputEvents().addEvent(e);
    }
    return std::nullopt;
}

size_t Vst3Rig::room(size_t frames) {
    // Within the setup's largest block: a host never hands more.
    const size_t n = std::min<size_t>(frames, size_t(std::max(plugin_->maxBlock(), 0)));
    in_.assign(std::max(ins_, 1), std::vector<float>(std::max<size_t>(n, 1)));
    out_.assign(std::max(outs_, 1), std::vector<float>(std::max<size_t>(n, 1)));
    inPointers_.clear();
    outPointers_.clear();
    for (auto& c : in_) inPointers_.push_back(c.data());
    for (auto& c : out_) outPointers_.push_back(c.data());
    return n;
}

void Vst3Rig::tell() {
    if (!transport.known) return plugin_->setTransport(nullptr);
    VstTimeInfo t{};
    t.samplePos = transport.samplePos;
    t.sampleRate = transport.sampleRate;
    t.ppqPos = transport.ppq;
    t.tempo = transport.tempo;
    t.barStartPos = std::floor(transport.ppq / 4.0) * 4.0;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    t.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (transport.playing) t.flags |= kVstTransportPlaying;
    if (transport.loopEnd > transport.loopStart) {
        t.cycleStartPos = transport.loopStart;
        t.cycleEndPos = transport.loopEnd;
        t.flags |= kVstCyclePosValid | kVstTransportCycleActive;
    }
    plugin_->setTransport(&t);
}

void Vst3Rig::processBlock(int32_t frames) {
    plugin_->process(inPointers_.data(), outPointers_.data(),
                     std::min(std::max(frames, 0), plugin_->maxBlock()));
}

namespace {

// In a child: load the plug-in once and tell the parent what it announces ("I" and the numbers),
// or why it gives no effect ("E" and the reason).
Verdict probe(const std::string& path) {
    std::string error;
    auto plugin = vst3host::Plugin::load(path, &error);
    if (!plugin) return {true, "E" + error};
    const auto view = vst3host::Ref<vst3::IPlugView>::adopt(
        plugin->controller()->createView(vst3::ViewType::kEditor));
    std::ostringstream out;
    out << 'I' << vst3host::classIdText(plugin->classInfo().cid) << ' ' << bool(view) << ' '
        << plugin->parameterCount() << ' ' << plugin->programCount() << ' '
        << plugin->mainChannels(vst3::kInput) << ' ' << plugin->mainChannels(vst3::kOutput) << ' '
        << plugin->module().path() << '\n'
        << plugin->classInfo().name;
    return {true, out.str()};
}

class Vst3Format : public Format {
public:
    Vst3Format() : Format("vst3-") {}

    std::unique_ptr<Subject> find(const std::string& path, int timeout,
                                  int* status) const override {
        const std::optional<std::string> probedText =
            probed([&] { return probe(path); }, timeout, status);
        if (!probedText) return nullptr;
        Vst3Info info;
        info.path = path;
        std::istringstream in(*probedText);
        in >> info.classId >> info.editor >> info.parameters >> info.programs >> info.inputs >>
            info.outputs;
        std::getline(in >> std::ws, info.binary);
        std::getline(in, info.name);
        std::printf("# %s (VST 3, class %s): %d parameters, %d programs, %d in, %d out%s%s\n",
                    info.name.c_str(), info.classId.c_str(), info.parameters, info.programs,
                    info.inputs, info.outputs, info.editor ? ", editor" : "",
                    info.ours() ? " (ours)" : "");
        auto subject = std::make_unique<Vst3Subject>(info);
        if (info.editor && !std::getenv("DISPLAY")) {
            subject->display.reset(new vsthost::VirtualDisplay);
            if (!subject->display->ok())
                std::printf("# no X display: %s\n", subject->display->error().c_str());
        }
        return subject;
    }
};

}  // namespace

const Format& vst3Format() {
    static const Vst3Format format;
    return format;
}

}  // namespace torture
