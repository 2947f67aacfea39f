// The host's transport as CLAP tells it, at a block's start and in transport events within it,
// handed to the adapter core as a host that counts in quarter notes tells it (adapter::Core::
// place): CLAP's beats are quarter notes, its positions fixed-point numbers of them. Between two
// places the core carries the transport forward frame by frame, as a VST 2 host's steady
// transport counts; where the host tells a position at which the core's count stands already,
// within the rounding of the fixed point, the count goes on untouched, so that a render equals the
// VST 2 plug-in's bit for bit. Any other position, tempo, signature or playing state is placed.
#pragma once

#include <cstdint>

#include "ClapEvents.h"
#include "Core.h"

namespace clapplugin {

class Position {
public:
    // Nothing placed: the next position is placed, whatever it is.
    void reset() { *this = Position(); }
    // The host's transport at frame of the run, for a core running at rate.
    void follow(adapter::Core& core, uint32_t frame, const clap_event_transport_t& transport,
                double rate);
    // The host tells no transport from frame on.
    void forget(adapter::Core& core, uint32_t frame);
    // The run's frames have passed.
    void advance(uint32_t frames) { since_ += frames; }

private:
    // Whether the core's count, at frame of the run, stands where transport says.
    bool counts(const clap_event_transport_t& transport, uint32_t frame, double rate) const;

    bool placed_ = false;
    // What the last place told, and the frames from it to the current run's start.
    bool playing_ = false, hasBeats_ = false, hasTempo_ = false, hasSignature_ = false;
    double quarters_ = 0.0, barStart_ = 0.0, tempo_ = 0.0;
    uint16_t numerator_ = 0, denominator_ = 0;
    int64_t since_ = 0;
};

}  // namespace clapplugin
