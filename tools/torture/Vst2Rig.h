// A VST 2 plug-in driven as a DAW drives it: loaded by path through its entry function, the
// host's order of calls (effOpen, rate and block size, resume and effStartProcess), the time
// information written before every block, buffers for the channels the plug-in announces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Format.h"
#include "Report.h"
#include "Rig.h"
#include "VirtualDisplay.h"
#include "VstHost.h"

namespace torture {

// What the tool learnt about the plug-in before the scenarios, in a child of its own.
struct PluginInfo {
    std::string binary;
    std::string name;
    int32_t uniqueId = 0;
    int32_t flags = 0;
    int32_t numParams = 0;
    int32_t numPrograms = 0;
    int32_t numInputs = 0;
    int32_t numOutputs = 0;

    bool ours() const;
    bool hasEditor() const { return (flags & effFlagsHasEditor) != 0; }
};

class Vst2Rig : public Rig {
public:
    // Loads a fresh instance; null, with the reason in report, when that fails.
    static std::unique_ptr<Vst2Rig> load(const PluginInfo& info, Report& report);
    ~Vst2Rig() override;  // effStopProcess and suspend when resumed; effClose

    vsthost::Plugin& plugin() { return *plugin_; }
    int32_t ins() const { return plugin_->numInputs(); }
    int32_t outs() const { return plugin_->numOutputs(); }

    // effOpen the first time, then effSetSampleRate and effSetBlockSize; resume and
    // effStartProcess; effStopProcess and suspend.
    bool prepare(double rate, int32_t maxBlock, Report& report) override;
    void activate() override;
    void deactivate() override;
    bool restore(Report& report) override;

    int32_t parameterCount() const override { return plugin_->numParams(); }
    void setParameter(int32_t index, float value) override { plugin_->setParameter(index, value); }
    std::optional<float> parameter(int32_t index) override { return plugin_->getParameter(index); }
    void resetParameters() override;
    int32_t programCount() const override { return plugin_->numPrograms(); }
    void setProgram(int32_t program) override { plugin_->setProgram(program); }
    std::optional<intptr_t> sendMidi(const std::vector<MidiMessage>& messages) override;
    std::optional<int> timeRequests() const override { return plugin_->timeInfoRequests; }
    const char* processCall() const override { return "processReplacing"; }

    // One block with the input buffers as the output buffers.
    Block processInPlace(int32_t frames, const Signal& signal);
    // What the last block wrote into a channel's output.
    const std::vector<float>& output(int channel) const { return out_[channel]; }

    // The values every parameter had right after effOpen, and the program.
    std::vector<float> initialParameters;
    int32_t initialProgram = 0;

private:
    explicit Vst2Rig(std::unique_ptr<vsthost::Plugin> plugin);
    size_t room(size_t frames) override;
    int32_t channelsIn() const override { return std::max(ins(), outs()); }
    int32_t channelsOut() const override { return outs(); }
    float* inputBuffer(int32_t channel) override { return in_[channel].data(); }
    float* outputBuffer(int32_t channel) override {
        return inPlace_ ? in_[channel].data() : out_[channel].data();
    }
    void tell() override;  // the time information, as the plug-in will read it
    void processBlock(int32_t frames) override;

    std::unique_ptr<vsthost::Plugin> plugin_;
    bool opened_ = false, inPlace_ = false;
    std::vector<std::vector<float>> in_, out_;  // a buffer for every channel either side has
};

class Vst2Subject : public SubjectOf<PluginInfo, Vst2Rig> {
public:
    using SubjectOf::SubjectOf;
    // The X server of our own that the editor scenarios open windows on, when there is no
    // DISPLAY.
    std::unique_ptr<vsthost::VirtualDisplay> display;
};

// Every parameter's value, and the first index at which two such readings differ (bit for bit,
// so NaN equals NaN), or -1.
std::vector<float> readParameters(vsthost::Plugin& plugin);
int32_t firstDifference(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace torture
