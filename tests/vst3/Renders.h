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

// Through a started plug-in.
Stereo renderVst3(Plugin& plugin, const Stereo& in, const RenderSetup& setup);

}  // namespace vst3test
