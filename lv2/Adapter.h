// An LV2 instance of a VST 2 effect hosted in-process: the adapter creates the effect through its
// entry function with a host callback of its own and drives it through the binary interface
// alone (dispatcher, processReplacing, setParameter, getParameter, processEvents). It holds no
// effect logic; what it does is what a VST 2 host does with the LV2 host's ports:
// - control inputs that changed reach setParameter once, in index order, before the run's frames;
// - the transport input's time:Position objects become the time information the effect asks
//   for (null until the first one), and a block is split where one arrives inside it;
// - the MIDI input's messages reach processEvents with their frames within the block;
// - the inputs are copied before processReplacing, which overwrites its input buffers;
// - the readouts go to the control outputs; MIDI activity, which each read lowers, is read at a
//   display's rate, as a VST 2 host's screen reads it.
// Nothing in run allocates, locks or waits.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>

#include "Ports.h"
#include "Transport.h"
#include "aeffectx.h"

namespace lv2adapter {

using EntryFunction = AEffect* (*)(audioMasterCallback);

class Adapter {
   public:
    // Null when the effect cannot run here: a sample rate that is no positive finite number, an
    // entry that gives no effect or one that is not a stereo effect of our parameters.
    // urid:map is optional: without it the atom inputs are never read (a host that maps no URIDs
    // sends no events either), and options:options may give the largest block.
    static std::unique_ptr<Adapter> create(EntryFunction entry, double sampleRate,
                                           const LV2_Feature* const* features);
    ~Adapter();  // closes the effect
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    void connect(uint32_t port, void* data);
    void activate();
    void run(uint32_t frames);
    void deactivate();

    // How often the readouts are read: a screen's refresh.
    static constexpr double kDisplayRate = 30.0;
    // The largest block handed to processReplacing when the host says nothing of its own.
    static constexpr uint32_t kDefaultBlock = 4096;
    // MIDI messages handed over in one processEvents call; more in one block take several calls.
    static constexpr int32_t kEventRoom = 256;

    AEffect* effect() const { return effect_; }

   private:
    Adapter(double sampleRate, uint32_t block);
    static intptr_t VSTCALLBACK hostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                             intptr_t value, void* ptr, float opt);
    intptr_t answer(int32_t opcode, intptr_t value, void* ptr);

    void mapUrids(const LV2_URID_Map* map);
    void applyControls();
    // A time:Position object's body (after its atom header) of size bytes.
    void readPosition(const uint8_t* object, uint32_t size);
    // A message at frame of the run, found while the run's frames from blockStart wait.
    void addMidi(uint32_t frame, const uint8_t* bytes, uint32_t size, uint32_t blockStart);
    // Hands the messages of the block (all waiting ones when all) to processEvents.
    void sendMidi(uint32_t blockStart, uint32_t blockFrames, bool all);
    // The run's frames from to to, in blocks of at most block_; last: the run ends with them.
    void process(uint32_t from, uint32_t to, bool last);
    void showReadouts(uint32_t frames);

    AEffect* effect_ = nullptr;
    const double sampleRate_;
    const uint32_t block_;  // the largest block processReplacing gets

    float* audio_[4] = {};  // the host's audio buffers: in left, in right, out left, out right
    // The MIDI input's and the transport's atom:Sequence, read only by copying (Adapter.cpp).
    const void* events_[2] = {};
    float* controls_[lv2ports::kEndOfControls] = {};
    // What each control input last gave the effect (bit for bit: a NaN the host keeps is no
    // change); it starts with what the effect holds after its creation.
    float sent_[kNumParams] = {};

    std::unique_ptr<float[]> buffers_;  // in left, in right, spare left, spare right: block_ each

    struct Urids {
        LV2_URID sequence = 0, object = 0, blank = 0, midiEvent = 0;
        LV2_URID atomFloat = 0, atomDouble = 0, atomInt = 0, atomLong = 0;
        LV2_URID position = 0, frame = 0, speed = 0, bar = 0, barBeat = 0, beat = 0;
        LV2_URID beatUnit = 0, beatsPerBar = 0, beatsPerMinute = 0;
    } urid_;
    bool mapped_ = false;

    Transport transport_;
    VstTimeInfo time_{};  // the current block's, handed out while the transport is known

    // MIDI messages waiting for the next block, with their frames in the run.
    VstMidiEvent midi_[kEventRoom] = {};
    uint32_t midiFrame_[kEventRoom] = {};
    int32_t midiCount_ = 0;
    // The event list: VstEvents declares two entries; room for the rest follows in this block.
    alignas(VstEvents) unsigned char eventList_[sizeof(VstEvents) +
                                                sizeof(VstEvent*) * kEventRoom] = {};

    uint32_t runFrames_ = 0;
    double untilReadout_ = 0.0;     // frames until the readouts are read again
    float shown_[kNumParams] = {};  // each readout as last read
    bool active_ = false;
};

}  // namespace lv2adapter
