// Renders through the CLAP plug-in, driven as the VST 2 plug-in's binary is in the reference
// renders (ReferenceRender.h): the program as a preset loaded before the first block, the
// settings as parameter events at their frames, and the transport as CLAP tells it, in its
// fixed-point units, at every block's start.
#pragma once

#include "ClapTestHost.h"
#include "ReferenceRender.h"

namespace claptest {

using testing_support::Change;
using testing_support::framesThatDiffer;
using testing_support::RenderSetup;
using testing_support::renderVst2;
using testing_support::signal;
using testing_support::Stereo;

// The steady transport at frame, as a CLAP host tells it.
clap_event_transport_t transportAt(const vsthost::SteadyTransport& steady, int64_t frame);

// A host's value for the effect's value of a setting: a stepped setting's step, which the effect
// takes as the float at or above its place (step k of n at k / n); and that float.
double plainOf(int32_t index, float value);
float stepValue(int32_t index, int32_t step);

// Through a started instance.
Stereo renderClap(Instance& plugin, const Stereo& in, const RenderSetup& setup);

}  // namespace claptest
