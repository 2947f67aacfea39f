// Renders through the VST 3 module, driven as the VST 2 plug-in's binary is in the reference
// renders (ReferenceRender.h): changes reach it as points of its blocks' queues.
#pragma once

#include "ReferenceRender.h"
#include "Vst3TestHost.h"

namespace vst3test {

using testing_support::Change;
using testing_support::framesThatDiffer;
using testing_support::RenderSetup;
using testing_support::renderVst2;
using testing_support::signal;
using testing_support::steadyOf;
using testing_support::Stereo;

// Through a started plug-in; changes reach it as points of its blocks' queues.
Stereo renderVst3(Plugin& plugin, const Stereo& in, const RenderSetup& setup);

// The frames of in from frame from, processed into the same frames of out.
Plugin::Block blockOf(const Stereo& in, Stereo& out, int64_t from, int32_t frames);
// The context of the block at frame of the steady transport, playing: its positions in samples
// and in quarter notes, its bar's, its rate and tempo, in 4/4.
ProcessContext contextAt(const vsthost::SteadyTransport& steady, int64_t frame);

}  // namespace vst3test
