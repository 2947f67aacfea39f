// An LV2 plug-in driven as an LV2 host drives it, for the tool's LV2 mode: the plug-in found by
// its URI through lilv (LV2_PATH), its ports as its bundle describes them, one instance with
// buffers for every port, and what each run gave.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Lv2Host.h"
#include "Report.h"
#include "Rig.h"

namespace torture {

// Our LV2 plug-in's URI: checks that only make sense for it are applied to it alone.
inline const char* const kOurLv2Uri = "urn:brakvane:filter";

struct Lv2Port {
    enum class Kind { audio, control, atom, other };
    uint32_t index = 0;
    std::string symbol;
    Kind kind = Kind::other;
    bool input = false;
    bool optional = false;       // lv2:connectionOptional
    bool takesPosition = false;  // an atom input that supports time:Position
    float defaultValue = 0.0f, minimum = 0.0f, maximum = 1.0f;
};

// What the bundle says of the plug-in, read in the parent: lilv reads Turtle, it runs no code
// of the plug-in.
struct Lv2Info {
    std::string uri, name, binary, bundle;
    std::vector<Lv2Port> ports;
    std::vector<std::string> requiredFeatures;

    bool ours() const { return uri == kOurLv2Uri; }
    // Finds the plug-in; false, with the reason in *error, when there is none to drive.
    static bool find(const std::string& uri, Lv2Info* info, std::string* error);
};

class Lv2Rig {
   public:
    // A fresh instance at rate, told maxBlock as the largest block; nothing connected, not
    // active. Null, with the reason in report, when instantiate refuses.
    static std::unique_ptr<Lv2Rig> load(const Lv2Info& info, Report& report, double rate = 44100.0,
                                        int32_t maxBlock = 4096);
    ~Lv2Rig();  // deactivates when active, then cleans up

    const Lv2Info& info() const { return info_; }
    double rate() const { return rate_; }

    // Every port to the rig's buffers (controls at their defaults); optional ports only when
    // asked for.
    void connectAll(bool optionalToo = true);
    // Every port to buffers of its own, new ones: the ones before stay as they were left.
    void reconnect();
    void activate();
    void deactivate();
    bool active() const { return active_; }

    // The control input of a symbol (a value for its next run); null when there is none.
    float* control(const std::string& symbol);
    void controlsToDefaults();
    // The event buffer of each atom input, in port order; emptied after every run.
    std::vector<lv2host::EventBuffer*> atomInputs();
    lv2host::UridMap& map() { return map_; }

    // One run of the signal, then the checks of its audio and control outputs: every audio
    // sample written and finite, every readout finite.
    Block run(uint32_t frames, const Signal& signal);
    Block runs(int count, uint32_t frames, const Signal& signal);
    // A transport playing from the first frame at the tempo, told at every run.
    void playFrom(double tempo) {
        tempo_ = tempo;
        playing_ = true;
    }
    // No position told any more: the scenario writes its own.
    void stopTelling() { playing_ = false; }

    // The buffers that reconnect left behind still hold what they held then.
    bool leftAlone() const;

   private:
    Lv2Rig(const Lv2Info& info, double rate, int32_t maxBlock);
    struct Buffers {
        std::vector<std::vector<float>> audio;
        std::vector<float> controls;
        std::vector<std::unique_ptr<lv2host::EventBuffer>> atoms;  // inputs; outputs below
        std::vector<std::vector<uint64_t>> atomOutputs;
    };
    void allocate(Buffers& b);  // for every port, controls at their defaults
    void connect(Buffers& b, bool optionalToo);

    Lv2Info info_;
    double rate_;
    lv2host::UridMap map_;
    lv2host::Features features_;
    lv2host::Library library_;
    std::unique_ptr<lv2host::Instance> instance_;
    Buffers buffers_;
    std::vector<Buffers> before_;                               // left behind by reconnect
    std::vector<std::vector<std::vector<float>>> beforeAudio_;  // their audio as left
    bool active_ = false;
    int64_t frame_ = 0;
    double tempo_ = 120.0;
    bool playing_ = false;
};

}  // namespace torture
