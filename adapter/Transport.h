// The host's transport as a host tells it (where it stands at frames of a block), turned into
// the time information a VST 2 effect asks for, and carried forward frame by frame between two
// updates. In 4/4 from the start of a bar at a steady tempo it gives, block for block, the same
// bits as host/SteadyTransport.h: keep each expression's order.
#pragma once

#include <cstdint>
#include <optional>

#include "aeffectx.h"

namespace adapter {

// What one time:Position says; each property it leaves out keeps its last value.
struct PositionUpdate {
    std::optional<double> frame;           // time:frame, the transport's frame
    std::optional<double> speed;           // time:speed, 0 when stopped, 1 when playing
    std::optional<double> bar;             // time:bar, from 0
    std::optional<double> barBeat;         // time:barBeat, beats into the bar
    std::optional<double> beat;            // time:beat, beats from the song's start
    std::optional<double> beatUnit;        // time:beatUnit, the note value of a beat (4: quarter)
    std::optional<double> beatsPerBar;     // time:beatsPerBar
    std::optional<double> beatsPerMinute;  // time:beatsPerMinute, in beats of beatUnit
};

class Transport {
public:
    explicit Transport(double sampleRate) : sampleRate_(sampleRate) {}

    // Whether any position came since the last reset: without one the effect is told nothing.
    bool known() const { return known_; }
    void reset() { *this = Transport(sampleRate_); }

    // The transport stands as the update says at the frame it arrived at.
    void update(const PositionUpdate& position);
    // The time information of the block that starts here; the first block after a change of the
    // playing state (or after the first position) is flagged as a transport change.
    VstTimeInfo next();
    // The block's frames have passed.
    void advance(uint32_t frames) { since_ += frames; }

private:
    double quartersPerBeat() const { return 4.0 / beatUnit_; }
    double tempo() const { return beatsPerMinute_ * quartersPerBeat(); }   // quarter notes a minute
    double moved() const { return static_cast<double>(since_) * speed_; }  // frames played since
    double ppqNow() const { return ppq_ + moved() * tempo() / (60.0 * sampleRate_); }
    double barQuarters() const { return beatsPerBar_ * quartersPerBeat(); }

    double sampleRate_;
    bool known_ = false;
    bool changed_ = false;
    bool reportedPlaying_ = false;
    // As the last update left them; since_ counts the frames after it.
    double frame_ = 0.0, speed_ = 0.0;
    double ppq_ = 0.0, barStart_ = 0.0;  // in quarter notes
    double beatUnit_ = 4.0, beatsPerBar_ = 4.0, beatsPerMinute_ = 120.0;
    bool hasPosition_ = false, hasTempo_ = false, hasSignature_ = false;
    uint64_t since_ = 0;
};

}  // namespace adapter
