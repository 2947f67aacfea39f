// The host's transport as a host tells it (where it stands at frames of a block), turned into
// the time information a VST 2 effect asks for, and carried forward frame by frame between two
// updates. In 4/4 from the start of a bar at a steady tempo it gives, block for block, the same
// bits as host/SteadyTransport.h: keep each expression's order. A host that counts in quarter
// notes, as a VST 2 host does, hands its fields over as they are (QuarterPosition).
#pragma once

#include <cstdint>
#include <optional>

#include "aeffectx.h"

namespace adapter {

// What one time:Position says; each property it leaves out keeps its last value.
struct PositionUpdate {
    std::optional<double> frame;    // time:frame, the transport's frame
    std::optional<double> speed;    // time:speed, 0 when stopped, 1 when playing
    std::optional<double> bar;      // time:bar, from 0
    std::optional<double> barBeat;  // time:barBeat, beats into the bar
    std::optional<double> beat;     // time:beat, beats from the song's start
    // Qtractor 0.9 sends, with bar, the bar's first beat from the song's start as barBeat and
    // the beat within the bar, from 1 and whole, as beat, once per beat: Transport tells that
    // reading apart by its fields (countsBeatsInTheBar).
    std::optional<double> beatUnit;        // time:beatUnit, the note value of a beat (4: quarter)
    std::optional<double> beatsPerBar;     // time:beatsPerBar
    std::optional<double> beatsPerMinute;  // time:beatsPerMinute, in beats of beatUnit
};

// Where a host that counts in quarter notes says its transport stands (VST 3's process context).
// Each field it leaves out is unknown until the next one: the time information has it as a VST 2
// host without it gives it, 0 with its flag clear (the signature 4/4).
struct QuarterPosition {
    double frame = 0.0;  // the project's frame
    bool playing = false;
    std::optional<double> quarters;   // the position in quarter notes
    std::optional<double> barStart;   // where its bar began, in quarter notes
    std::optional<double> tempo;      // quarter notes a minute
    std::optional<double> numerator;  // the time signature, both or neither
    std::optional<double> denominator;
};

class Transport {
public:
    explicit Transport(double sampleRate) : sampleRate_(sampleRate) {}

    // Whether any position came since the last reset: without one the effect is told nothing.
    bool known() const { return known_; }
    void reset() { *this = Transport(sampleRate_); }

    // The transport stands as the update says at the frame it arrived at.
    void update(const PositionUpdate& position);
    // The same for a position in quarter notes: the block that starts there gets its fields
    // exactly, and the frames after it carry it forward.
    void place(const QuarterPosition& position);
    // The time information of the block that starts here; the first block after a change of the
    // playing state (or after the first position) is flagged as a transport change.
    VstTimeInfo next();
    // The block's frames have passed.
    void advance(uint32_t frames) { since_ += frames; }

private:
    double quartersPerBeat() const { return 4.0 / beatUnit_; }
    double moved() const { return static_cast<double>(since_) * speed_; }  // frames played since
    double ppqNow() const { return ppq_ + moved() * tempo_ / (60.0 * sampleRate_); }
    double barQuarters() const { return beatsPerBar_ * quartersPerBeat(); }
    // Whether bar, barBeat and beat hold the bar's first beat and the beat within the bar.
    bool countsBeatsInTheBar(double bar, double barBeat, double beat) const;
    void arrived(bool playing);

    double sampleRate_;
    bool known_ = false;
    bool changed_ = false;
    bool reportedPlaying_ = false;
    // As the last update left them; since_ counts the frames after it.
    double frame_ = 0.0, speed_ = 0.0;
    double ppq_ = 0.0, barStart_ = 0.0;  // in quarter notes
    double beatUnit_ = 4.0, beatsPerBar_ = 4.0, beatsPerMinute_ = 120.0;
    double tempo_ = 120.0;  // quarter notes a minute
    bool hasPpq_ = false, hasBars_ = false, hasTempo_ = false, hasSignature_ = false;
    bool inQuarters_ = false;  // the last position was a QuarterPosition
    uint64_t since_ = 0;
};

}  // namespace adapter
