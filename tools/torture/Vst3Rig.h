// A VST 3 plug-in driven as a DAW drives it: its bundle's module loaded once and shared by every
// instance, each instance's component and controller created, connected and set up (stereo
// offered on every audio bus, setupProcessing, setActive and setProcessing), the transport as the
// ProcessContext of every block, parameters as changes at the block's first frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Format.h"
#include "Report.h"
#include "Rig.h"
#include "VirtualDisplay.h"
#include "Vst3Plugin.h"

namespace torture {

// What the tool learnt about the plug-in before the scenarios, in a child of its own.
struct Vst3Info {
    std::string path;    // as given: the bundle or the module
    std::string binary;  // the module file
    std::string name;
    std::string classId;  // the effect class's id as 32 hexadecimal digits
    int32_t parameters = 0, programs = 0, inputs = 0, outputs = 0;
    bool editor = false;  // the controller makes a view

    bool ours() const;
};

class Vst3Rig : public Rig {
public:
    // A fresh instance of the effect class, from the module the process has loaded already if
    // it has; null, with the reason in report, when that fails.
    static std::unique_ptr<Vst3Rig> load(const Vst3Info& info, Report& report);
    ~Vst3Rig() override;

    vst3host::Plugin& plugin() { return *plugin_; }

    // Stopped first when active; bus arrangements, activated buses and setupProcessing.
    bool prepare(double rate, int32_t maxBlock, Report& report) override;
    void activate() override;    // setActive and setProcessing
    void deactivate() override;  // the reverse
    bool allowsRate(double rate) const override { return rate > 0.0 && std::isfinite(rate); }
    bool restore(Report& report) override;

    // The controller's parameters in its order, by index (ours: the parameter table's). A host
    // writes no read-only one, and asks the controller only for the values it writes: a readout
    // is the processor's output, which reaches the controller through the host, not an answer of
    // the plug-in's.
    int32_t parameterCount() const override { return int32_t(ids_.size()); }
    void setParameter(int32_t index, float value) override;
    std::optional<float> parameter(int32_t index) override;
    void resetParameters() override;
    int32_t programCount() const override { return programs_; }
    void setProgram(int32_t program) override { plugin_->setProgram(program); }
    // As note events on the first event input; none when the plug-in has no event input.
    std::optional<intptr_t> sendMidi(const std::vector<MidiMessage>& messages) override;
    const char* processCall() const override { return "process"; }

    vst3::ParamID parameterId(int32_t index) const { return ids_[index]; }
    bool writable(int32_t index) const { return writable_[index]; }

private:
    Vst3Rig(std::unique_ptr<vst3host::Plugin> plugin, bool ours);
    size_t room(size_t frames) override;
    int32_t channelsIn() const override { return ins_; }
    int32_t channelsOut() const override { return outs_; }
    float* inputBuffer(int32_t channel) override { return in_[channel].data(); }
    float* outputBuffer(int32_t channel) override { return out_[channel].data(); }
    void tell() override;
    void processBlock(int32_t frames) override;

    std::unique_ptr<vst3host::Plugin> plugin_;
    std::vector<vst3::ParamID> ids_;
    std::vector<bool> writable_;
    std::vector<vst3::ParamValue> initial_;
    int32_t programs_ = 0, ins_ = 0, outs_ = 0;
    bool prepared_ = false;
    // The channels either side has; at least one, so that the pointers are valid.
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> inPointers_, outPointers_;
};

class Vst3Subject : public SubjectOf<Vst3Info, Vst3Rig> {
public:
    using SubjectOf::SubjectOf;
    // The X server of our own that the view scenario opens windows on, when there is no DISPLAY.
    std::unique_ptr<vsthost::VirtualDisplay> display;
};

}  // namespace torture
