// The probe: a CLAP library of the tests' own whose plug-in keeps what the host handed it, so
// that a test can read back, through the library's second export, exactly what arrived: the
// activation, each block's frames, steady time, transport and ports, the input events in the
// order they came, the state's read and write calls, the timer and descriptor callbacks, and what
// the host's thread check answered inside each call.
//
// Two plug-ins: kProbeId (stereo main ports, a mono side input, note ports, parameters, state,
// latency, note names, timers, descriptors and a provider of two presets) and kProbeOtherId, with
// nothing but its descriptor. The probe's gain parameter multiplies the main input into the
// output; each block it sends its readout's value and a gesture around it.
#pragma once

#include <cstdint>

#include "ClapAbi.h"

namespace probe {

inline constexpr const char* kProbeId = "org.brakvane.tests.probe";
inline constexpr const char* kProbeOtherId = "org.brakvane.tests.probe-other";
inline constexpr clap_id kGain = 7;     // 0 to 2, default 1
inline constexpr clap_id kReadout = 9;  // read-only: the block's count
inline constexpr uint32_t kLatency = 64;
inline constexpr int kMaxEvents = 256;
inline constexpr int kMaxBlocks = 64;

struct SeenEvent {
    uint16_t type;
    uint32_t time;
    double value;   // a parameter's value, a note's velocity, a MIDI message's status byte
    int64_t beats;  // a transport event's song position
};

struct SeenBlock {
    uint32_t frames;
    int64_t steadyTime;
    bool transport;
    clap_event_transport_t transportEvent;
    uint32_t inputPorts, outputPorts, inputChannels, outputChannels;
    bool audioThread, mainThread;  // the host's answers inside process
};

struct Seen {
    int entryInits, entryDeinits;  // kept through a reset
    int inits, destroys, activations, deactivations, starts, stops, resets, mainCallbacks;
    double rate;
    uint32_t minFrames, maxFrames;
    bool initMainThread, activateMainThread, startAudioThread;
    int blocks;  // every one, though only the first kMaxBlocks are kept
    SeenBlock block[kMaxBlocks];
    int events;  // every one, of process and flush alike
    SeenEvent event[kMaxEvents];
    int flushes;
    int stateReads, stateWrites;  // the stream calls of the last load and save
    int timerCalls;
    clap_id lastTimer;
    int fdCalls;
    uint32_t lastFdFlags;
    double gain;
    int presetsLoaded;
    char lastPresetKey[64];
};

// The library's second export: what its instances saw (one record for all of them); reset
// clears it but for the entry's counts.
using SeenFunction = Seen* (*)(bool reset);
inline constexpr const char* kSeenSymbol = "probe_seen";

}  // namespace probe
