#include "Transport.h"

#include <algorithm>
#include <cmath>

namespace adapter {

namespace {

// A count the interface keeps as an integer: the host's number where it is a sane one, else 0.
int32_t wholeCount(double x) {
    return x >= 1.0 && x <= 1.0e6 ? static_cast<int32_t>(std::lround(x)) : 0;
}

}  // namespace

bool Transport::countsBeatsInTheBar(double bar, double barBeat, double beat) const {
    // As time:Position means them, beat is bar * beatsPerBar + barBeat with barBeat inside the
    // bar. The other reading has the bar's first beat in barBeat (bar * beatsPerBar, past the bar
    // from the second bar on) and a beat from 1 to beatsPerBar in beat, which the first reading
    // never gives.
    const double first = bar * beatsPerBar_;
    return std::fabs(barBeat - first) <= 1e-6 * std::max(1.0, std::fabs(first)) && beat >= 1.0 &&
           beat < beatsPerBar_ + 1.0;
}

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
    if (p.bar && p.barBeat && p.beat && countsBeatsInTheBar(*p.bar, *p.barBeat, *p.beat)) {
        // The bar's first beat in barBeat and the beat of the bar, from 1, in beat: where the
        // host stands within that beat comes from the frames played since the last update,
        // or from the frame at this tempo, when either lies inside it.
        const double beat = *p.barBeat + *p.beat - 1.0;
        const double beatsPerQuarter = 1.0 / quartersPerBeat();
        const double carried = ppqHere * beatsPerQuarter;
        const double fromFrame = frame_ * beatsPerMinute_ / (60.0 * sampleRate_);
        const double end = std::floor(beat) + 1.0;
        double at = beat;
        if (hasPpq_ && carried >= beat && carried < end)
            at = carried;
        else if (fromFrame >= beat && fromFrame < end)
            at = fromFrame;
        barStart_ = *p.barBeat * quartersPerBeat();
        ppq_ = at * quartersPerBeat();
        hasPpq_ = hasBars_ = true;
    } else if (p.bar && p.barBeat) {
        barStart_ = *p.bar * beatsPerBar_ * quartersPerBeat();
        ppq_ = (*p.bar * beatsPerBar_ + *p.barBeat) * quartersPerBeat();
        hasPpq_ = hasBars_ = true;
    } else if (p.beat) {
        barStart_ = std::floor(*p.beat / beatsPerBar_) * barQuarters();
        ppq_ = *p.beat * quartersPerBeat();
        hasPpq_ = hasBars_ = true;
    } else {
        ppq_ = ppqHere;
        barStart_ = barStartHere;
    }
    tempo_ = beatsPerMinute_ * quartersPerBeat();
    inQuarters_ = false;
    arrived(speed_ != 0.0);
}

void Transport::place(const QuarterPosition& p) {
    frame_ = p.frame;
    speed_ = p.playing ? 1.0 : 0.0;
    hasPpq_ = p.quarters.has_value();
    ppq_ = p.quarters.value_or(0.0);
    hasBars_ = p.barStart.has_value();
    barStart_ = p.barStart.value_or(0.0);
    hasTempo_ = p.tempo.has_value();
    tempo_ = p.tempo.value_or(0.0);
    // A bar of no length, or of none that can be counted, carries no position forward.
    hasSignature_ = p.numerator && p.denominator && wholeCount(*p.numerator) > 0 &&
                    wholeCount(*p.denominator) > 0;
    beatsPerBar_ = hasSignature_ ? *p.numerator : 4.0;
    beatUnit_ = hasSignature_ ? *p.denominator : 4.0;
    beatsPerMinute_ = tempo_ / quartersPerBeat();
    inQuarters_ = true;
    arrived(p.playing);
}

void Transport::arrived(bool playing) {
    since_ = 0;
    if (!known_ || playing != reportedPlaying_) changed_ = true;
    reportedPlaying_ = playing;
    known_ = true;
}

VstTimeInfo Transport::next() {
    VstTimeInfo t{};
    t.samplePos = frame_ + moved();
    t.sampleRate = sampleRate_;
    t.ppqPos = inQuarters_ && !hasPpq_ ? 0.0 : ppqNow();
    t.tempo = tempo_;
    // The bar the position has reached, counted in bars of this signature from the last one told;
    // a quarter position's own until the transport has moved on from it.
    if (inQuarters_ && (!hasPpq_ || !hasBars_ || moved() == 0.0))
        t.barStartPos = barStart_;
    else
        t.barStartPos =
            barStart_ + barQuarters() * std::floor((t.ppqPos - barStart_) / barQuarters());
    t.timeSigNumerator = wholeCount(beatsPerBar_);
    t.timeSigDenominator = wholeCount(beatUnit_);
    t.flags = (speed_ != 0.0 ? kVstTransportPlaying : 0) | (changed_ ? kVstTransportChanged : 0) |
              (hasPpq_ ? kVstPpqPosValid : 0) | (hasBars_ ? kVstBarsValid : 0) |
              (hasTempo_ ? kVstTempoValid : 0) | (hasSignature_ ? kVstTimeSigValid : 0);
    changed_ = false;
    return t;
}

}  // namespace adapter
