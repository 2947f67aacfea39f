#include "Transport.h"

#include <cmath>

namespace adapter {

namespace {

// A count the interface keeps as an integer: the host's number where it is a sane one, else 0.
int32_t wholeCount(double x) {
    return x >= 1.0 && x <= 1.0e6 ? static_cast<int32_t>(std::lround(x)) : 0;
}

}  // namespace

void Transport::update(const PositionUpdate& p) {
    // Where the transport stands now, in case the update moves only some of it.
    const double ppqHere = ppqNow();
    const double frameHere = frame_ + moved();
    const double barStartHere = barStart_;

    if (p.beatUnit) beatUnit_ = *p.beatUnit;
    if (p.beatsPerBar) beatsPerBar_ = *p.beatsPerBar;
    if (p.beatsPerMinute) beatsPerMinute_ = *p.beatsPerMinute;
    if (p.speed) speed_ = *p.speed;
    hasTempo_ = hasTempo_ || p.beatsPerMinute;
    hasSignature_ = hasSignature_ || p.beatsPerBar || p.beatUnit;

    frame_ = p.frame ? *p.frame : frameHere;
    if (p.bar && p.barBeat) {
        barStart_ = *p.bar * beatsPerBar_ * quartersPerBeat();
        ppq_ = (*p.bar * beatsPerBar_ + *p.barBeat) * quartersPerBeat();
        hasPosition_ = true;
    } else if (p.beat) {
        barStart_ = std::floor(*p.beat / beatsPerBar_) * barQuarters();
        ppq_ = *p.beat * quartersPerBeat();
        hasPosition_ = true;
    } else {
        ppq_ = ppqHere;
        barStart_ = barStartHere;
    }
    since_ = 0;

    const bool playing = speed_ != 0.0;
    if (!known_ || playing != reportedPlaying_) changed_ = true;
    reportedPlaying_ = playing;
    known_ = true;
}

VstTimeInfo Transport::next() {
    VstTimeInfo t{};
    t.samplePos = frame_ + moved();
    t.sampleRate = sampleRate_;
    t.ppqPos = ppqNow();
    t.tempo = tempo();
    // The bar the position has reached, counted in bars of this signature from the last one told.
    t.barStartPos = barStart_ + barQuarters() * std::floor((t.ppqPos - barStart_) / barQuarters());
    t.timeSigNumerator = wholeCount(beatsPerBar_);
    t.timeSigDenominator = wholeCount(beatUnit_);
    t.flags = (speed_ != 0.0 ? kVstTransportPlaying : 0) | (changed_ ? kVstTransportChanged : 0) |
              (hasPosition_ ? kVstPpqPosValid | kVstBarsValid : 0) |
              (hasTempo_ ? kVstTempoValid : 0) | (hasSignature_ ? kVstTimeSigValid : 0);
    changed_ = false;
    return t;
}

}  // namespace adapter
