// An LV2 plug-in driven as an LV2 host drives it: found by its URI through lilv (LV2_PATH), its
// ports as its bundle describes them, one instance with buffers for every port, the transport as
// time:Position objects and MIDI as midi:MidiEvent atoms in the atom inputs that take them.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Format.h"
#include "Lv2Host.h"
#include "Report.h"
#include "Rig.h"

namespace torture {

struct Lv2Port {
    enum class Kind { audio, control, atom, other };
    uint32_t index = 0;
    std::string symbol;
    Kind kind = Kind::other;
    bool input = false;
    bool optional = false;  // lv2:connectionOptional
    // An atom input that supports time:Position, one that supports midi:MidiEvent.
    bool takesPosition = false, takesMidi = false;
    float defaultValue = 0.0f, minimum = 0.0f, maximum = 1.0f;

    bool controlInput() const { return kind == Kind::control && input; }
};

// What the bundle says of the plug-in, read in the parent: lilv reads Turtle, it runs no code
// of the plug-in.
struct Lv2Info {
    std::string uri, name, binary, bundle;
    std::vector<Lv2Port> ports;
    std::vector<std::string> requiredFeatures;

    bool ours() const;
    // Finds the plug-in; false, with the reason in *error, when there is none to drive.
    static bool find(const std::string& uri, Lv2Info* info, std::string* error);
};

class Lv2Rig : public Rig {
public:
    // The shared object opened and the plug-in's descriptor found, not instantiated yet; null,
    // with the reason in report, when either fails.
    static std::unique_ptr<Lv2Rig> load(const Lv2Info& info, Report& report);
    ~Lv2Rig() override;  // deactivates when active, then cleans up

    // A new instance at rate, told maxBlock as the largest block, in place of the one before;
    // nothing connected, not active. False, with the reason in report, when instantiate refuses.
    bool instantiate(double rate, int32_t maxBlock, Report& report);
    // instantiate, then every port connected.
    bool prepare(double rate, int32_t maxBlock, Report& report) override;
    void activate() override;
    void deactivate() override;
    // A host gives a positive rate; ours is given every rate, to see that it refuses the rest.
    bool allowsRate(double rate) const override { return rate > 0.0 && std::isfinite(rate); }
    bool restore(Report& report) override;

    // The control inputs in port order, from their minimum (0) to their maximum (1). What they
    // hold is the host's own: the plug-in answers for none of them.
    int32_t parameterCount() const override { return int32_t(controls_.size()); }
    void setParameter(int32_t index, float value) override;
    std::optional<float> parameter(int32_t) override { return std::nullopt; }
    void resetParameters() override { controlsToDefaults(); }
    // Into the atom inputs that take MIDI, for the next run.
    std::optional<intptr_t> sendMidi(const std::vector<MidiMessage>& messages) override;
    const char* processCall() const override { return "run"; }

    // Every port to the rig's buffers; optional ports only when asked for.
    void connectAll(bool optionalToo = true);
    // Every port to buffers of its own, new ones: the ones before stay as they were left.
    void reconnect();
    // The buffers that reconnect left behind still hold what they held then.
    bool leftAlone() const;

    // The control input of a symbol (a value for its next run); null when there is none.
    float* control(const std::string& symbol);
    void controlsToDefaults();
    // The event buffer of each atom input, in port order; emptied after every run. A scenario
    // that writes into them tells its own transport: the rig's position would come after its
    // events.
    std::vector<lv2host::EventBuffer*> atomInputs();
    lv2host::UridMap& map() { return map_; }

private:
    Lv2Rig(const Lv2Info& info, const LV2_Descriptor* descriptor,
           std::unique_ptr<lv2host::Library> library);
    struct Buffers {
        std::vector<std::vector<float>> audio;
        std::vector<float> controls;
        std::vector<std::unique_ptr<lv2host::EventBuffer>> atoms;  // inputs; outputs below
        std::vector<std::vector<uint64_t>> atomOutputs;
    };
    void allocate(Buffers& b);  // for every port, controls at their defaults
    void connect(Buffers& b, bool optionalToo);

    size_t room(size_t frames) override;
    int32_t channelsIn() const override { return int32_t(audioIns_.size()); }
    int32_t channelsOut() const override { return int32_t(audioOuts_.size()); }
    float* inputBuffer(int32_t channel) override {
        return buffers_.audio[audioIns_[channel]].data();
    }
    float* outputBuffer(int32_t channel) override {
        return buffers_.audio[audioOuts_[channel]].data();
    }
    void tell() override;  // a time:Position at the run's first frame
    void processBlock(int32_t frames) override;
    bool readoutsFinite() const override;

    Lv2Info info_;
    std::unique_ptr<lv2host::Library> library_;
    const LV2_Descriptor* descriptor_;
    std::vector<uint32_t> audioIns_, audioOuts_, controls_;  // port indices
    double rate_ = 0.0;
    lv2host::UridMap map_;
    std::unique_ptr<lv2host::Features> features_;
    Buffers buffers_;
    std::vector<Buffers> before_;                               // left behind by reconnect
    std::vector<std::vector<std::vector<float>>> beforeAudio_;  // their audio as left
    std::vector<MidiMessage> midi_;                             // for the next run
    std::unique_ptr<lv2host::Instance> instance_;
    bool connected_ = false;
};

using Lv2Subject = SubjectOf<Lv2Info, Lv2Rig>;

}  // namespace torture
