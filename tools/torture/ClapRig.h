// A CLAP plug-in driven as a DAW drives it: its library loaded once and shared by every instance,
// each instance created and initialised, activated at the rate with blocks of 1 to the largest
// (prepare) and started and stopped processing around its blocks, the transport as every
// block's, parameters as values over their ranges in events at the block's first frame, MIDI
// through its note input. The host lets every rule through (a scenario breaks them on purpose)
// and still logs each one that was broken.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ClapHost.h"
#include "Format.h"
#include "Report.h"
#include "Rig.h"
#include "VirtualDisplay.h"

namespace torture {

// What the tool learnt about the plug-in before the scenarios, in a child of its own.
struct ClapInfo {
    std::string path;    // as given
    std::string binary;  // the .clap file
    std::string id, name;
    int32_t parameters = 0, presets = 0, inputs = 0, outputs = 0;
    bool editor = false;  // it embeds an editor into an X11 window
    bool state = false;   // it has the state extension

    bool ours() const;
};

class ClapRig : public Rig {
public:
    // A fresh instance of the plug-in, from the library the process has open already if it has;
    // null, with the reason in report, when that fails.
    static std::unique_ptr<ClapRig> load(const ClapInfo& info, Report& report);
    ~ClapRig() override;

    claphost::Plugin& plugin() { return *plugin_; }

    // Deactivated first when active; activation at the rate with 1 to maxBlock frames, which the
    // plug-in may refuse.
    bool prepare(double rate, int32_t maxBlock, Report& report) override;
    void activate() override;    // activated again if it was deactivated; start_processing
    void deactivate() override;  // stop_processing and deactivate
    bool allowsRate(double rate) const override { return rate > 0.0 && std::isfinite(rate); }
    bool restore(Report& report) override;

    // The parameters in the plug-in's order by index (ours: by the parameter table's indices,
    // which are its ids), from their minimum (0) to their maximum (1). A host writes no
    // read-only one and reads only those it writes: a readout is an output event.
    int32_t parameterCount() const override { return int32_t(infos_.size()); }
    void setParameter(int32_t index, float value) override;
    // The plug-in's value, once the changes waiting for the next block are handed over by flush.
    std::optional<float> parameter(int32_t index) override;
    void resetParameters() override;
    int32_t programCount() const override { return int32_t(presets_.size()); }
    void setProgram(int32_t program) override;
    // Into the next block: MIDI for a note input that takes it, else its notes as note events.
    std::optional<intptr_t> sendMidi(const std::vector<MidiMessage>& messages) override;
    const char* processCall() const override { return "process"; }

    bool writable(int32_t index) const { return writable_[index]; }
    const clap_param_info_t& info(int32_t index) const { return infos_[index]; }
    int32_t maxBlock() const { return maxBlock_; }
    double rate() const { return rate_; }

private:
    ClapRig(std::unique_ptr<claphost::Plugin> plugin, bool ours);
    size_t room(size_t frames) override;
    int32_t channelsIn() const override { return ins_; }
    int32_t channelsOut() const override { return outs_; }
    float* inputBuffer(int32_t channel) override { return in_[channel].data(); }
    float* outputBuffer(int32_t channel) override { return out_[channel].data(); }
    void tell() override;
    void processBlock(int32_t frames) override;

    std::unique_ptr<claphost::Plugin> plugin_;
    std::vector<clap_param_info_t> infos_;
    std::vector<bool> writable_;
    std::vector<double> initial_;
    std::vector<claphost::Preset> presets_;
    int32_t ins_ = 0, outs_ = 0, maxBlock_ = 512;
    double rate_ = 44100.0;
    // The channels either side has; at least one, so that the pointers are valid.
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> inPointers_, outPointers_;
};

class ClapSubject : public SubjectOf<ClapInfo, ClapRig> {
public:
    using SubjectOf::SubjectOf;
    // The X server of our own that the editor scenario opens windows on, when there is no
    // DISPLAY.
    std::unique_ptr<vsthost::VirtualDisplay> display;
};

}  // namespace torture
