// A VST 2 effect hosted in-process for another plug-in format: the core creates the effect
// through its entry function with a host callback of its own and drives it through the binary
// interface alone (dispatcher, processReplacing, setParameter, getParameter, processEvents). It
// holds no effect logic and knows no format; each format's adapter translates its host's calls
// into these:
// - setup and activation: the sample rate and largest block, then resume and the start of
//   processing, and back;
// - a run: the host's buffers, then the run's events in the order they happen, each at a frame
//   of the run, then its end. A parameter change reaches setParameter before the frames from its
//   own on, once, and changes that meet at one frame go in index order; a change to the value the
//   effect was last given is none. A position of the host's transport splits the run there and
//   becomes the time information the effect asks for (null until the first one). MIDI messages
//   reach processEvents with their frames within the block that holds them, and so do note
//   events of formats that have their own, as MIDI messages. A program change, or a state
//   restored whole, takes effect at its frame like a parameter change. The inputs are
//   copied before processReplacing, which overwrites its input buffers.
// - the readouts are read at a display's rate, as a VST 2 host's screen reads them (MIDI
//   activity, which each read lowers, falls as it would there).
// - a format whose plug-in owns its values and tells its host of each change it makes itself
//   (CLAP) has the core follow the effect: what a change sets off (Sync resets the LFO's multiple
//   and rate, Sens sets the attack and release) becomes what the effect was last given, and is
//   told with the change's frame.
// Nothing in a run allocates, locks or waits.
#pragma once

#include <cstdint>
#include <memory>

#include "ParameterTable.h"
#include "StateRecord.h"
#include "Transport.h"
#include "aeffectx.h"

namespace adapter {

using EntryFunction = AEffect* (*)(audioMasterCallback);

// Where a core that follows its effect tells what the effect set by itself.
class SetOff {
public:
    // The effect holds value for the setting index from frame of the run on.
    virtual void setOff(uint32_t frame, int32_t index, float value) = 0;

protected:
    ~SetOff() = default;
};

class Core {
public:
    // Null when the entry gives no effect or one that is not a stereo effect of our parameters.
    // hostProduct is what the effect is told the host is.
    static std::unique_ptr<Core> create(EntryFunction entry, const char* hostProduct);
    ~Core();  // closes the effect
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // The rate the effect runs at and the largest block processReplacing gets (runs longer than
    // that go in parts), before activation; false, and nothing changed, for a rate that is no
    // positive finite number or a block of no frames. Not while active.
    bool setup(double sampleRate, uint32_t maxBlock);
    double sampleRate() const { return sampleRate_; }
    uint32_t maxBlock() const { return block_; }

    // Processing switched on (resume, then the start of processing) and off. A new activation
    // knows no transport and no waiting messages, and reads the readouts at its first run.
    void activate();
    void deactivate();
    bool active() const { return active_; }

    // A run of frames. A null input is silence; a null output goes nowhere.
    void beginRun(float* const inputs[2], float* const outputs[2], uint32_t frames);
    // The run's events, in the order they happen. A frame before the one the run has got to
    // stands for that one, and one past the run for its last: at() says which frame that is.
    uint32_t at(uint32_t frame) const;
    void parameter(uint32_t frame, int32_t index, float value);
    void midi(uint32_t frame, const uint8_t* bytes, uint32_t size);
    // A note event of a format that has its own (channel 0 to 15, key 0 to 127, velocity 0 to 1),
    // as the MIDI message a VST 2 host would send: a note-on keeps a velocity above 0 above 0.
    void note(uint32_t frame, bool on, int channel, int key, double velocity);
    void position(uint32_t frame, const PositionUpdate& update);
    void place(uint32_t frame, const QuarterPosition& position);  // a host's in quarter notes
    // From frame on the host tells no transport: the effect gets no time information.
    void forgetPosition(uint32_t frame);
    // From here on, starting from the values the effect holds now, every change the core applies
    // is followed by what it set off, told to setOff (which outlives the core) unless a change of
    // that setting waits at the same frame. A change is compared with the value the effect holds
    // only when it is applied, after the changes of lower index that meet it at its frame, which
    // may set it off: so each change splits the run there. A program change or a restore sets off
    // nothing: it sets every value, which value() then tells. Between runs.
    void follow(SetOff* setOff);
    // The effect selects the program at frame, after the changes waiting there.
    void program(uint32_t frame, int32_t program);
    // The state whole at frame (StateRecord.h), after the changes waiting there; every value is
    // set, changed or not. Between runs too.
    void restore(uint32_t frame, const state_record::State& state);
    void endRun();

    // The effect's program, and its state as the record keeps it. Both only read the effect, as
    // a VST 2 host's user-interface thread may while the audio thread runs, but not beside a
    // restore, which renames the program.
    int32_t program() const;
    state_record::State capture() const;

    // What the effect holds for a parameter, as the core last gave or read it (or the effect set
    // off, when the core follows it); a readout as last read.
    float value(int32_t index) const;
    // A readout's value as last read, at kDisplayRate.
    float readout(int32_t index) const { return shown_[index]; }

    AEffect* effect() const { return effect_; }

    // How often the readouts are read: a screen's refresh.
    static constexpr double kDisplayRate = 30.0;
    // The largest block the core buffers, whatever the host announces.
    static constexpr uint32_t kLargestBlock = 65536;
    // MIDI messages handed over in one processEvents call; more in one block take several calls.
    static constexpr int32_t kEventRoom = 256;

private:
    explicit Core(const char* hostProduct);
    static intptr_t VSTCALLBACK hostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                             intptr_t value, void* ptr, float opt);
    intptr_t answer(int32_t opcode, intptr_t value, void* ptr);

    // Up to frame of the run: the changes waiting there first, then the frames before it.
    void advanceTo(uint32_t frame);
    void applyParameters();
    // The settings that the change of index set off, told to the follower.
    void followSetOff(int32_t index);
    // What the effect holds after a change that set many values at once.
    void readValues();
    // Hands the messages of the block (all waiting ones when all) to processEvents.
    void sendMidi(uint32_t blockStart, uint32_t blockFrames, bool all);
    // The run's frames from to to, in blocks of at most block_; last: the run ends with them.
    void process(uint32_t from, uint32_t to, bool last);
    void showReadouts(uint32_t frames);

    AEffect* effect_ = nullptr;
    const char* const hostProduct_;
    double sampleRate_ = 44100.0;
    uint32_t block_ = 0;                // the largest block processReplacing gets
    std::unique_ptr<float[]> buffers_;  // in left, in right, spare left, spare right: block_ each

    // The run under way.
    float* inputs_[2] = {};
    float* outputs_[2] = {};
    uint32_t runFrames_ = 0;
    uint32_t done_ = 0;  // frames of the run processed

    // What each parameter last gave the effect (bit for bit: a NaN the host sends again is no
    // change), and the changes waiting for the frame the run has got to.
    float sent_[kNumParams] = {};
    float waiting_[kNumParams] = {};
    bool isWaiting_[kNumParams] = {};
    bool anyWaiting_ = false;
    SetOff* follower_ = nullptr;

    Transport transport_;
    VstTimeInfo time_{};  // the current block's, handed out while the transport is known

    // MIDI messages waiting for the next block, with their frames in the run.
    VstMidiEvent midi_[kEventRoom] = {};
    uint32_t midiFrame_[kEventRoom] = {};
    int32_t midiCount_ = 0;
    // The event list: VstEvents declares two entries; room for the rest follows in this block.
    alignas(VstEvents) unsigned char eventList_[sizeof(VstEvents) +
                                                sizeof(VstEvent*) * kEventRoom] = {};

    double untilReadout_ = 0.0;     // frames until the readouts are read again
    float shown_[kNumParams] = {};  // each readout as last read
    bool active_ = false;
};

}  // namespace adapter
