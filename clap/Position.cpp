#include "Position.h"

#include <cfloat>
#include <cmath>

namespace clapplugin {

namespace {

double quartersOf(clap_beattime t) {
    return static_cast<double>(t) / static_cast<double>(CLAP_BEATTIME_FACTOR);
}

bool has(const clap_event_transport_t& t, uint32_t flag) { return (t.flags & flag) != 0; }

// How far apart two positions may lie and still be one: each rounded to the fixed point once, and
// the core's count a few doubles' roundings off.
double slack(double quarters) {
    return 2.0 / static_cast<double>(CLAP_BEATTIME_FACTOR) +
           8.0 * DBL_EPSILON * std::fabs(quarters);
}

}  // namespace

bool Position::counts(const clap_event_transport_t& t, uint32_t frame, double rate) const {
    const bool playing = has(t, CLAP_TRANSPORT_IS_PLAYING);
    const bool signature =
        has(t, CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && t.tsig_num > 0 && t.tsig_denom > 0;
    if (!placed_ || playing != playing_ || has(t, CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != hasBeats_ ||
        has(t, CLAP_TRANSPORT_HAS_TEMPO) != hasTempo_ || signature != hasSignature_)
        return false;
    if (hasTempo_ && t.tempo != tempo_) return false;
    if (hasSignature_ && (t.tsig_num != numerator_ || t.tsig_denom != denominator_)) return false;
    if (!hasBeats_) return true;

    const double moved = static_cast<double>(since_ + frame);
    const double tempo = hasTempo_ ? tempo_ : 0.0;
    const double bar = hasSignature_ ? 4.0 * numerator_ / denominator_ : 4.0;
    const double quarters = playing_ ? quarters_ + moved * tempo / (60.0 * rate) : quarters_;
    const double barStart = !playing_ || moved == 0.0
                                ? barStart_
                                : barStart_ + bar * std::floor((quarters - barStart_) / bar);
    const double told = quartersOf(t.song_pos_beats), toldBar = quartersOf(t.bar_start);
    const double near = slack(quarters);
    if (std::fabs(told - quarters) > near) return false;
    if (std::fabs(toldBar - barStart) <= near) return true;
    // The host's rounding put the position on the other side of a bar line, where the count is.
    return std::fabs(std::fabs(toldBar - barStart) - bar) <= near &&
           std::fabs(quarters - std::fmax(toldBar, barStart)) <= near;
}

void Position::follow(adapter::Core& core, uint32_t frame, const clap_event_transport_t& t,
                      double rate) {
    if (counts(t, frame, rate)) return;
    adapter::QuarterPosition p;
    playing_ = has(t, CLAP_TRANSPORT_IS_PLAYING);
    hasBeats_ = has(t, CLAP_TRANSPORT_HAS_BEATS_TIMELINE);
    hasTempo_ = has(t, CLAP_TRANSPORT_HAS_TEMPO);
    hasSignature_ = has(t, CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && t.tsig_num > 0 && t.tsig_denom > 0;
    quarters_ = hasBeats_ ? quartersOf(t.song_pos_beats) : 0.0;
    barStart_ = hasBeats_ ? quartersOf(t.bar_start) : 0.0;
    tempo_ = hasTempo_ ? t.tempo : 0.0;
    numerator_ = hasSignature_ ? t.tsig_num : 0;
    denominator_ = hasSignature_ ? t.tsig_denom : 0;
    if (has(t, CLAP_TRANSPORT_HAS_SECONDS_TIMELINE))
        p.frame = static_cast<double>(t.song_pos_seconds) /
                  static_cast<double>(CLAP_SECTIME_FACTOR) * rate;
    p.playing = playing_;
    if (hasBeats_) {
        p.quarters = quarters_;
        p.barStart = barStart_;
    }
    if (hasTempo_) p.tempo = tempo_;
    if (hasSignature_) {
        p.numerator = numerator_;
        p.denominator = denominator_;
    }
    core.place(frame, p);
    placed_ = true;
    since_ = -static_cast<int64_t>(core.at(frame));
}

void Position::forget(adapter::Core& core, uint32_t frame) {
    if (placed_) core.forgetPosition(frame);
    placed_ = false;
}

}  // namespace clapplugin
