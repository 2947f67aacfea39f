// An LV2 instance of a VST 2 effect hosted in-process: the LV2 host's ports, atoms and features
// translated for the adapter core (adapter/Core.h), which drives the effect:
// - a control input reaches the core at the run's first frame when its port changed, in port
//   order, which is the parameters' (the core passes on what changes the effect's value);
// - the two atom inputs' events, in the order of their frames: MIDI messages, and time:Position
//   objects as the transport's position there;
// - the readouts go to the control outputs;
// - the state (LV2's state interface) is the effect's state record (StateRecord.h), one chunk
//   under a key of ours, restored whole.
// Nothing in run allocates, locks or waits.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>

#include "Core.h"
#include "Ports.h"

namespace lv2adapter {

using adapter::EntryFunction;

class Adapter {
public:
    // Null when the effect cannot run here: a sample rate that is no positive finite number, an
    // entry that gives no effect or one that is not a stereo effect of our parameters.
    // urid:map is optional: without it the atom inputs are never read (a host that maps no URIDs
    // sends no events either), and options:options may give the largest block.
    static std::unique_ptr<Adapter> create(EntryFunction entry, double sampleRate,
                                           const LV2_Feature* const* features);
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    void connect(uint32_t port, void* data);
    void activate();
    void run(uint32_t frames);
    void deactivate();

    // The state interface's save and restore. Save only reads the effect, so it may run while
    // run does, as LV2 lets a host call it; restore relies on LV2's rule that nothing else runs
    // meanwhile (the plug-in does not declare state:threadSafeRestore). Without urid:map there is
    // no key to store under: save stores nothing and restore finds nothing.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle) const;
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // The key of the state's one property. Hosts store it in their sessions: never change it.
    static constexpr const char* kStateKey = "urn:brakvane:filter#state";

    // The largest block handed to processReplacing when the host says nothing of its own.
    static constexpr uint32_t kDefaultBlock = 4096;

    AEffect* effect() const { return core_->effect(); }

private:
    explicit Adapter(std::unique_ptr<adapter::Core> core) : core_(std::move(core)) {}
    void mapUrids(const LV2_URID_Map* map);
    // A time:Position object's body (after its atom header) of size bytes, at frame of the run.
    void readPosition(uint32_t frame, const uint8_t* object, uint32_t size);

    std::unique_ptr<adapter::Core> core_;
    float* audio_[4] = {};  // the host's audio buffers: in left, in right, out left, out right
    // The MIDI input's and the transport's atom:Sequence, read only by copying (Adapter.cpp).
    const void* events_[2] = {};
    float* controls_[lv2ports::kEndOfControls] = {};
    // Each control input's value as run last saw it: the effect is told a port's value when it
    // changes there. A host that restores a state also writes the port values it saved with it,
    // some of them older than what the state holds (those that Sync and Sens set in the effect,
    // which no port shows), before the restore or after it but before the next run; so the first
    // run after a restore takes the ports as they stand without telling the effect, and only
    // later changes count.
    struct Seen {
        float value = 0.0f;
        bool known = false;
    } seen_[lv2ports::kEndOfControls];
    bool adoptPorts_ = false;

    struct Urids {
        LV2_URID sequence = 0, object = 0, blank = 0, midiEvent = 0;
        LV2_URID atomFloat = 0, atomDouble = 0, atomInt = 0, atomLong = 0;
        LV2_URID position = 0, frame = 0, speed = 0, bar = 0, barBeat = 0, beat = 0;
        LV2_URID beatUnit = 0, beatsPerBar = 0, beatsPerMinute = 0;
        LV2_URID chunk = 0, stateKey = 0;
    } urid_;
    bool mapped_ = false;
};

}  // namespace lv2adapter
