/*
 * Drives one CLAP instance through the generic rig interface and finds such plug-ins for the tool.
 * Discovery probes the plug-in in a child process and parses the text that comes back into a
 * ClapInfo, from which ClapRig::load makes instances. A rig is used in the order prepare,
 * activate, blocks, deactivate, and restore goes through the first two again from fixed settings.
 * Parameter changes and MIDI wait as input events until a block or a flush hands them over. One
 * index means the same parameter in infos_, writable_ and initial_.
 */
#include "ClapRig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "ClapScenarios.h"
#include "Identity.h"
#include "Isolate.h"
#include "ParameterTable.h"

namespace torture {

bool ClapInfo::ours() const { return id == identity::kClapId; }

std::unique_ptr<ClapRig> ClapRig::load(const ClapInfo& info, Report& report) {
    std::string error;
    // The host library keeps one library open per process, shared by its instances.
    auto module = claphost::Module::load(info.binary, &error, nullptr, info.id);
    if (!module) {
        report.fail("cannot load the library: " + error);
        return nullptr;
    }
    auto plugin = claphost::Plugin::create(module, info.id, &error);
    if (!plugin) {
        report.fail("cannot create a new instance: " + error);
        return nullptr;
    }
    plugin->setRules(claphost::Plugin::Rules::letThrough);
    return std::unique_ptr<ClapRig>(new ClapRig(std::move(plugin), info.ours()));
}

ClapRig::ClapRig(std::unique_ptr<claphost::Plugin> plugin, bool ours) : plugin_(std::move(plugin)) {
    // Ours numbers its parameters by their ids, which are the parameter table's indices; the
    // table's rows it leaves out are there to neither set nor read.
    const uint32_t count = ours ? uint32_t(kNumParams) : plugin_->parameterCount();
    // Every pass pushes to all three vectors, even for a table row the plug-in lacks, so that
    // indices stay aligned. Such a row gets the invalid id, is not writable and starts at 0.0;
    // setParameter, parameter and resetParameters then pass over it.
    for (uint32_t i = 0; i < count; ++i) {
        const auto index = ours ? plugin_->parameterIndex(i) : std::optional<uint32_t>(i);
        const auto info = index ? plugin_->parameterInfo(*index) : std::nullopt;
        clap_param_info_t none{};
        none.id = CLAP_INVALID_ID;
        infos_.push_back(info.value_or(none));
        writable_.push_back(info && !(info->flags & CLAP_PARAM_IS_READONLY));
        // What the instance reports at this point wins over the declared default, which stands in
        // only when no value is given. resetParameters goes back to this number.
        initial_.push_back(info ? plugin_->parameter(info->id).value_or(info->default_value) : 0.0);
    }
    // A library can hold several plug-ins, so a preset that names only others is left out, while
    // one that names none is taken to fit.
    for (const claphost::Preset& p : claphost::discoverPresets(plugin_->module()))
        if (p.pluginIds.empty() || std::find(p.pluginIds.begin(), p.pluginIds.end(),
                                             plugin_->descriptor().id) != p.pluginIds.end())
            presets_.push_back(p);
}

ClapRig::~ClapRig() {
    if (active_) deactivate();
}

bool ClapRig::prepare(double rate, int32_t maxBlock, Report& report) {
    if (active_) deactivate();
    // prepare leaves the plug-in activated with active_ still false, so a second prepare in a row
    // gets past the check above and needs this one before activating anew.
    if (plugin_->active()) plugin_->deactivate();
    transport.sampleRate = rate;
    rate_ = rate;
    // The activation below asks for a minimum of 1 frame, so a largest block of 0 or less is
    // raised to 1 to keep the two bounds in order.
    maxBlock_ = std::max(maxBlock, 1);
    std::string error;
    if (!plugin_->activate(rate, 1, uint32_t(maxBlock_), &error)) return report.fail(error);
    // room sizes the buffers from ins_ and outs_, so both counts must be read before it is called.
    ins_ = int32_t(plugin_->mainChannels(true));
    outs_ = int32_t(plugin_->mainChannels(false));
    room(size_t(maxBlock_));
    return true;
}

void ClapRig::activate() {
    // Straight after prepare the plug-in is active already and only processing has to start. After
    // deactivate it is activated again with the rate and block size that the last prepare stored.
    if (!plugin_->active()) plugin_->activate(rate_, 1, uint32_t(maxBlock_));
    plugin_->startProcessing();
    active_ = true;
}

void ClapRig::deactivate() {
    // Asks the plug-in for its state and not active_, because scenarios also start, stop and
    // deactivate it directly through plugin().
    if (plugin_->processing()) plugin_->stopProcessing();
    if (plugin_->active()) plugin_->deactivate();
    active_ = false;
}

bool ClapRig::restore(Report& report) {
    if (active_) deactivate();
    // Must come before prepare, which writes the rate into transport.sampleRate; the other way
    // round the defaults would overwrite it.
    transport = Transport{};
    if (!prepare(44100.0, 512, report)) return false;
    resetParameters();
    activate();
    return true;
}

void ClapRig::setParameter(int32_t index, float value) {
    if (!writable_[index]) return;
    const clap_param_info_t& p = infos_[index];
    // Scales 0 to 1 onto the plug-in's own range: 0.25 in a range of -12 to 12 becomes -12 + 0.25
    // * 24 = -6.
    plugin_->setParameter(p.id, p.min_value + double(value) * (p.max_value - p.min_value));
}

std::optional<float> ClapRig::parameter(int32_t index) {
    if (!writable_[index]) return std::nullopt;
    if (!plugin_->inputEvents().empty()) plugin_->flush();
    const clap_param_info_t& p = infos_[index];
    const auto value = plugin_->parameter(p.id);
    if (!value) return std::nullopt;
    const double range = p.max_value - p.min_value;
    // Undoes the scaling of setParameter: -6 in -12 to 12 gives 6 / 24 = 0.25. With no range to
    // divide by, the plain value is returned as it is.
    return float(range > 0.0 ? (*value - p.min_value) / range : *value);
}

void ClapRig::resetParameters() {
    // initial_ holds plain values, so they bypass setParameter, which would scale them as if they
    // ran from 0 to 1.
    for (size_t i = 0; i < infos_.size(); ++i)
        if (writable_[i]) plugin_->setParameter(infos_[i].id, initial_[i]);
}

void ClapRig::setProgram(int32_t program) {
    if (program >= 0 && program < programCount()) plugin_->loadPreset(presets_[program]);
}

std::optional<intptr_t> ClapRig::sendMidi(const std::vector<MidiMessage>& messages) {
    const auto ports = plugin_->notePorts(true);
    if (ports.empty()) return std::nullopt;
    const bool midi = ports[0].supported_dialects & CLAP_NOTE_DIALECT_MIDI;
    claphost::EventList& events = plugin_->inputEvents();
    for (const MidiMessage& m : messages) {
        const uint32_t at = uint32_t(std::max(m.frame, 0));
        if (midi) {
            events.midi(m.status, m.data1, m.data2, at);
            continue;
        }
        const uint8_t kind = m.status & 0xF0;
        if (kind != 0x80 && kind != 0x90) continue;  // the notes CLAP's own events have
        // A note on with velocity 0 is MIDI's other way to say note off. Status 0x93 with data 60
        // and 64 becomes a note on for key 60, channel 3, at 64 / 127, about 0.5.
        const bool on = kind == 0x90 && m.data2 > 0;
        events.note(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, int16_t(m.data1 & 127),
                    int16_t(m.status & 15), double(m.data2 & 127) / 127.0, at);
    }
    return std::nullopt;
}

size_t ClapRig::room(size_t frames) {
    // Within the activation's largest block: a host never hands more.
    const size_t n = std::min<size_t>(frames, size_t(maxBlock_));
    // The buffers are replaced by silent ones, which can move their storage, so both pointer lists
    // have to be rebuilt below before the next block uses them.
    in_.assign(std::max(ins_, 1), std::vector<float>(std::max<size_t>(n, 1)));
    out_.assign(std::max(outs_, 1), std::vector<float>(std::max<size_t>(n, 1)));
    inPointers_.clear();
    outPointers_.clear();
    for (auto& c : in_) inPointers_.push_back(c.data());
    for (auto& c : out_) outPointers_.push_back(c.data());
    return n;
}

void ClapRig::tell() {
    if (!transport.known) return plugin_->setTransport(static_cast<const VstTimeInfo*>(nullptr));
    VstTimeInfo t{};
    t.samplePos = transport.samplePos;
    t.sampleRate = transport.sampleRate;
    t.ppqPos = transport.ppq;
    t.tempo = transport.tempo;
    // A bar is four quarter notes, in step with the 4/4 set below: position 9.5 lies in the bar
    // that starts at floor(2.375) * 4 = 8.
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

void ClapRig::processBlock(int32_t frames) {
    // A host hands no block of no frames (the interface's bounds start at 1): its events wait.
    const uint32_t n = uint32_t(std::min(std::max(frames, 0), maxBlock_));
    if (n > 0) plugin_->process(inPointers_.data(), outPointers_.data(), n);
}

namespace {

// In a child: load the plug-in once and tell the parent what it announces ("I" and the numbers),
// or why it gives no plug-in ("E" and the reason).
Verdict probe(const std::string& path) {
    std::string error;
    auto plugin = claphost::Plugin::load(path, &error);
    // Reported as passed all the same, so that find can tell a library that gives no plug-in from
    // a probe that itself failed.
    if (!plugin) return {true, "E" + error};
    int presets = 0;
    for (const claphost::Preset& p : claphost::discoverPresets(plugin->module()))
        presets += p.pluginIds.empty() || std::find(p.pluginIds.begin(), p.pluginIds.end(),
                                                    plugin->descriptor().id) != p.pluginIds.end();
    std::ostringstream out;
    // find reads these fields back in the same order. The library's path may contain spaces, so it
    // comes last on its line and the name gets the rest of the text after the line break.
    out << 'I' << plugin->descriptor().id << ' ' << plugin->guiSupported() << ' '
        << (plugin->extension(CLAP_EXT_STATE) != nullptr) << ' ' << plugin->parameterCount() << ' '
        << presets << ' ' << plugin->mainChannels(true) << ' ' << plugin->mainChannels(false) << ' '
        << plugin->module().path() << '\n'
        << plugin->descriptor().name;
    return {true, out.str()};
}

class ClapFormat : public Format {
public:
    ClapFormat() : Format("clap-") {}

    std::unique_ptr<Subject> find(const std::string& path, int timeout,
                                  int* status) const override {
        bool ran = false;
        const Verdict probed = isolate([&] { return probe(path); }, timeout, &ran);
        if (!ran) {
            *status = cannotRun(probed.text);
            return nullptr;
        }
        // The child ran but the probe did not pass, which counts as a failed test with status 1. A
        // child that could not run, or an answer marked E, goes through cannotRun instead.
        if (!probed.passed) {
            std::printf("FAIL clap-load: %s\n0 passed, 1 failed\n", probed.text.c_str());
            *status = 1;
            return nullptr;
        }
        if (probed.text[0] == 'E') {
            *status = cannotRun(probed.text.substr(1));
            return nullptr;
        }
        ClapInfo info;
        info.path = path;
        std::istringstream in(probed.text.substr(1));
        in >> info.id >> info.editor >> info.state >> info.parameters >> info.presets >>
            info.inputs >> info.outputs;
        // Skipping white space first drops the blank left after the last number, which would
        // otherwise become the first character of the path.
        std::getline(in >> std::ws, info.binary);
        std::getline(in, info.name);
        std::printf("# %s (CLAP, %s): %d parameters, %d presets, %d in, %d out%s%s%s\n",
                    info.name.c_str(), info.id.c_str(), info.parameters, info.presets, info.inputs,
                    info.outputs, info.state ? ", state" : "", info.editor ? ", editor" : "",
                    info.ours() ? " (ours)" : "");
        auto subject = std::make_unique<ClapSubject>(info);
        if (info.editor && !std::getenv("DISPLAY")) {
            subject->display.reset(new vsthost::VirtualDisplay);
            if (!subject->display->ok())
                std::printf("# no X display: %s\n", subject->display->error().c_str());
        }
        return subject;
    }
};

}  // namespace

const Format& clapFormat() {
    static const ClapFormat format;
    return format;
}

}  // namespace torture
