/*
 * Drives one VST 2 plug-in for the scenarios, and finds out beforehand what a binary contains. An
 * instance comes from load; its first prepare opens it and records the program and parameters that
 * restore later puts back, and activate and deactivate enclose the processing. The transport is
 * the shared state: tell turns it into the time information that the plug-in can ask for. For a
 * new path, find has probe load the plug-in in a child process and send back one line of text,
 * from which it fills the PluginInfo of the subject.
 */
#include "Vst2Rig.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

#include "Identity.h"
#include "Isolate.h"

namespace torture {

bool PluginInfo::ours() const { return uniqueId == identity::kUniqueId; }

std::vector<float> readParameters(vsthost::Plugin& plugin) {
    std::vector<float> values;
    for (int32_t i = 0; i < plugin.numParams(); ++i) values.push_back(plugin.getParameter(i));
    return values;
}

// Gives the first index whose bits differ, or -1 when both lists are the same. If one list is only
// longer, the answer is the length of the shorter: 2 values against 3 give 2.
int32_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return int32_t(i);
    return a.size() == b.size() ? -1 : int32_t(std::min(a.size(), b.size()));
}

std::unique_ptr<Vst2Rig> Vst2Rig::load(const PluginInfo& info, Report& report) {
    std::string error;
    auto plugin = vsthost::Plugin::load(info.binary, &error);
    if (!plugin) {
        report.fail("cannot load a new instance: " + error);
        return nullptr;
    }
    return std::unique_ptr<Vst2Rig>(new Vst2Rig(std::move(plugin)));
}

// The time information holds the transport before the first block: a plug-in may ask for it
// earlier.
Vst2Rig::Vst2Rig(std::unique_ptr<vsthost::Plugin> plugin) : plugin_(std::move(plugin)) { tell(); }

// A plug-in still running must be stopped and suspended before plugin_ is destroyed.
Vst2Rig::~Vst2Rig() {
    if (active_) deactivate();
}

bool Vst2Rig::prepare(double rate, int32_t maxBlock, Report&) {
    // Opening and recording happen once per instance. Later calls change only the rate and the
    // block size, so the recorded values stay those from before any scenario.
    if (!opened_) {
        plugin_->open();
        opened_ = true;
        initialParameters = readParameters(*plugin_);
        initialProgram = plugin_->program();
    }
    transport.sampleRate = rate;
    plugin_->setSampleRate(float(rate));
    plugin_->setBlockSize(maxBlock);
    return true;
}

void Vst2Rig::activate() {
    plugin_->resume();
    plugin_->startProcess();
    active_ = true;
}

// Undoes activate in reverse order: processing stops first, then the plug-in is suspended.
void Vst2Rig::deactivate() {
    plugin_->stopProcess();
    plugin_->suspend();
    active_ = false;
}

bool Vst2Rig::restore(Report& report) {
    if (active_) deactivate();
    plugin_->timeInfoAvailable = true;
    transport = Transport{};
    // The program comes before the parameters, because changing it may load other values over
    // them. The restart comes last, so that the plug-in starts with everything in place.
    if (plugin_->numPrograms() > 0) plugin_->setProgram(initialProgram);
    resetParameters();
    return start(44100.0, 512, report);
}

void Vst2Rig::resetParameters() {
    // Goes by the recorded count, so before the first prepare, when nothing is recorded, this does
    // nothing.
    for (int32_t i = 0; i < int32_t(initialParameters.size()); ++i)
        plugin_->setParameter(i, initialParameters[i]);
}

std::optional<intptr_t> Vst2Rig::sendMidi(const std::vector<MidiMessage>& messages) {
    std::vector<vsthost::MidiMessage> list;
    for (const MidiMessage& m : messages) list.push_back({m.status, m.data1, m.data2, m.frame});
    return plugin_->sendMidi(list);
}

void Vst2Rig::tell() {
    VstTimeInfo& t = plugin_->timeInfo;
    // Starts from an empty structure, so that no flag or loop position from an earlier call
    // survives.
    t = VstTimeInfo{};
    t.samplePos = transport.samplePos;
    t.sampleRate = transport.sampleRate;
    t.ppqPos = transport.ppq;
    t.tempo = transport.tempo;
    // Rounds down to the start of a 4/4 bar: position 9.5 is 2.375 bars, so the bar started at 8.
    t.barStartPos = std::floor(transport.ppq / 4.0) * 4.0;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    t.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (transport.playing) t.flags |= kVstTransportPlaying;
    if (transport.changed) t.flags |= kVstTransportChanged;
    // An empty or reversed loop is not announced: its flag and both positions stay zero.
    if (transport.loopEnd > transport.loopStart) {
        t.cycleStartPos = transport.loopStart;
        t.cycleEndPos = transport.loopEnd;
        t.flags |= kVstCyclePosValid;
    }
}

size_t Vst2Rig::room(size_t frames) {
    // Fresh vectors filled with zeros, so nothing from the previous block can pass for new output.
    in_.assign(channelsIn(), std::vector<float>(frames));
    out_.assign(channelsIn(), std::vector<float>(frames));
    return frames;
}

void Vst2Rig::processBlock(int32_t frames) {
    plugin_->timeInfoAvailable = transport.known;
    std::vector<float*> inputs, outputs;
    for (int32_t c = 0; c < channelsIn(); ++c) {
        inputs.push_back(inputBuffer(c));
        outputs.push_back(outputBuffer(c));
    }
    plugin_->processReplacing(inputs.data(), outputs.data(), frames);
    // After a block in place the result lies in in_; the copy puts it where the output of other
    // blocks is.
    if (inPlace_) out_ = in_;
}

Block Vst2Rig::processInPlace(int32_t frames, const Signal& signal) {
    inPlace_ = true;
    const Block block = process(frames, signal);
    // The flag is cleared again at once, so that the next plain process uses separate buffers.
    inPlace_ = false;
    return block;
}

namespace {

// In a child: load the plug-in once and tell the parent what it announces ("I" and the numbers),
// or why it gives no effect ("E" and the reason).
Verdict probe(const std::string& path) {
    std::string error;
    auto plugin = vsthost::Plugin::load(path, &error);
    // The first field is true here as well: a failed load is still a complete answer, and the
    // letter tells the two apart.
    if (!plugin) return {true, "E" + error};
    plugin->open();
    std::ostringstream out;
    out << 'I';
    std::string name = plugin->effectName();
    if (name.empty()) name = plugin->productString();
    // The name goes last because it may contain spaces; the reader takes six numbers and then the
    // rest of the line.
    out << plugin->uniqueId() << ' ' << plugin->flags() << ' ' << plugin->numParams() << ' '
        << plugin->numPrograms() << ' ' << plugin->numInputs() << ' ' << plugin->numOutputs() << ' '
        << name;
    return {true, out.str()};
}

class Vst2Format : public Format {
public:
    Vst2Format() : Format("") {}

    std::unique_ptr<Subject> find(const std::string& path, int timeout,
                                  int* status) const override {
        const std::optional<std::string> probedText =
            probed([&] { return probe(path); }, timeout, status);
        if (!probedText) return nullptr;
        PluginInfo info;
        info.binary = path;
        std::istringstream in(*probedText);
        in >> info.uniqueId >> info.flags >> info.numParams >> info.numPrograms >> info.numInputs >>
            info.numOutputs;
        // Skips the separating space, then keeps the rest whole, so a name of two words is not cut
        // after the first.
        std::getline(in >> std::ws, info.name);
        std::printf("# %s: %d parameters, %d programs, %d in, %d out%s%s\n", info.name.c_str(),
                    info.numParams, info.numPrograms, info.numInputs, info.numOutputs,
                    info.hasEditor() ? ", editor" : "", info.ours() ? " (ours)" : "");

        auto subject = std::make_unique<Vst2Subject>(info);
        // A display is started only for a plug-in with an editor when the environment names none.
        // If that fails, it is only noted, and the subject is returned for the other scenarios.
        if (info.hasEditor() && !std::getenv("DISPLAY")) {
            subject->display.reset(new vsthost::VirtualDisplay);
            if (!subject->display->ok())
                std::printf("# no X display: %s\n", subject->display->error().c_str());
        }
        return subject;
    }

protected:
    const char* ownName(const char* scenario) const override {
        // Scenarios of every format that the VST 2 reports have always called otherwise.
        static const std::pair<const char*, const char*> kOwnNames[] = {
            {"activate-cycles", "suspend-resume-100"},
        };
        for (const auto& [shared, own] : kOwnNames)
            if (std::strcmp(scenario, shared) == 0) return own;
        return nullptr;
    }
};

}  // namespace

const Format& vst2Format() {
    // Created on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const Vst2Format format;
    return format;
}

}  // namespace torture
