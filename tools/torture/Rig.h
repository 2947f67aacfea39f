// One plug-in instance driven as a host drives it, in terms that every format has: its life
// cycle, a transport that moves with every block, a signal through buffers for the channels the
// plug-in has, parameters, MIDI, and what each block gave (finite, fully written, peak). A rig
// per format (Vst2Rig, Lv2Rig) says how each goes there; the shared scenarios see only this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Report.h"

namespace torture {

// A signal as a function of the channel and of the frame's position since the rig started.
using Signal = std::function<float(int channel, int64_t frame)>;
Signal sine(float amplitude, double hz = 440.0);
Signal noise(float amplitude, uint32_t seed = 1);
Signal constant(float value);
Signal square(float amplitude, int64_t period);

// What one block gave.
struct Block {
    bool finite = true;           // every output sample and readout is a finite number
    bool written = true;          // every output sample was written
    bool controlWordKept = true;  // the host's floating-point mode came back unchanged
    float peak = 0.0f;            // the largest finite magnitude
    // Finite and fully written; the floating-point mode is a check of its own (input-subnormal).
    bool ok() const { return finite && written; }
    std::string problem() const;  // what is wrong with the output, empty when ok
};

// The host's transport. While automatic, the rig tells it before each block, as its format
// tells a transport, and moves the position on after the block while playing; otherwise the
// scenario tells its own.
struct Transport {
    bool automatic = true;
    // The host has a transport at all; without one it tells nothing (VST 2: it answers the
    // plug-in's request with null; LV2: it sends no position).
    bool known = true;
    bool playing = true;
    // The host says that the transport has just changed (started, stopped, jumped), and the loop
    // it plays when loopEnd > loopStart, where the format can say so.
    bool changed = false;
    double loopStart = 0.0, loopEnd = 0.0;
    double sampleRate = 44100.0;
    double tempo = 120.0;  // quarter notes per minute
    // Where it stands, in quarter notes; the bars are of 4/4.
    double ppq = 0.0;
    double samplePos = 0.0;
};

struct MidiMessage {
    uint8_t status, data1, data2;
    int32_t frame;  // in the next block
};

class Rig {
public:
    virtual ~Rig() = default;
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // The life cycle, in a host's order: prepare (the sample rate and the largest block; again,
    // while inactive, to change them), then activate and deactivate as often as the host likes.
    // prepare is false, with the reason in report, when the plug-in refuses (LV2's instantiate
    // may).
    virtual bool prepare(double rate, int32_t maxBlock, Report& report) = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    bool active() const { return active_; }
    bool start(double rate, int32_t maxBlock, Report& report);  // prepare, then activate
    // Whether a host of the format may give this rate at all.
    virtual bool allowsRate(double rate) const { return true; }
    // Back to the state after load: the parameters as they were then, 44.1 kHz, 512 frames, a
    // transport playing at 120 beats per minute, active. False, with the reason in report, when
    // that fails.
    virtual bool restore(Report& report) = 0;

    Transport transport;
    // A transport playing at 120 beats per minute, told from the next block on, from where it
    // stands: what a host has again after a disturbance.
    void tellSaneTransport();

    // Parameters by index, with values as a host's generic controls give them: 0 to 1 over the
    // whole range (beyond it, as far beyond).
    virtual int32_t parameterCount() const = 0;
    virtual void setParameter(int32_t index, float value) = 0;
    // What the plug-in answers for a parameter, where its format lets a host ask. Ours numbers
    // its parameters there as its parameter table does.
    virtual std::optional<float> parameter(int32_t index) = 0;
    virtual void resetParameters() = 0;  // every parameter as it was after load
    // The plug-in's programs, where the format gives a host programs to select.
    virtual int32_t programCount() const { return 0; }
    virtual void setProgram(int32_t program) {}

    // MIDI for the next block. The plug-in's answer, where its format has one (VST 2: the event
    // list goes to processEvents at once).
    virtual std::optional<intptr_t> sendMidi(const std::vector<MidiMessage>& messages) = 0;
    // How often the plug-in has asked for the transport, where its format has it ask.
    virtual std::optional<int> timeRequests() const { return std::nullopt; }
    // The format's call that processes a block, as the reports name it.
    virtual const char* processCall() const = 0;

    // One block of the signal, and what it gave.
    Block process(int32_t frames, const Signal& signal);
    // Several blocks; the result is the first one that was not ok, else the last.
    Block run(int blocks, int32_t frames, const Signal& signal);

protected:
    Rig() = default;
    bool active_ = false;

    // Buffers for a block of frames; how many of them the buffers hold.
    virtual size_t room(size_t frames) = 0;
    virtual int32_t channelsIn() const = 0;   // the channels filled with the signal
    virtual int32_t channelsOut() const = 0;  // the channels judged
    virtual float* inputBuffer(int32_t channel) = 0;
    // The channel's input buffer when the block is processed in place.
    virtual float* outputBuffer(int32_t channel) = 0;
    virtual void tell() = 0;  // the transport, before a block, while automatic
    virtual void processBlock(int32_t frames) = 0;
    virtual bool readoutsFinite() const { return true; }  // what the block gave beside the audio

private:
    int64_t frame_ = 0;
};

}  // namespace torture
