// The scenarios that make CLAP's own calls: activation with odd frame bounds, process calls of no
// frames, events out of order or outside the block, states that are garbage and streams of odd
// shapes, calls from the threads the rules allow and from those they do not, the life cycle out
// of order, parameter texts into small buffers, and the editor. They run on a ClapRig, in the
// same list as every format's (Scenarios.cpp).
#pragma once

#include "ClapRig.h"
#include "Scenarios.h"

namespace torture {

inline const ClapInfo& clapInfo(const Context& c) {
    return static_cast<const ClapSubject&>(c.subject).info;
}
inline ClapRig* clapRig(Context& c) { return static_cast<ClapRig*>(c.rig()); }

void clapOddBounds(Context&);
void clapZeroFrames(Context&);
void clapEventsOdd(Context&);
void clapStateGarbage(Context&);
void clapThreadsAllowed(Context&);
void clapWrongThreads(Context&);
void clapLifeCycleBroken(Context&);
void clapParameterTexts(Context&);
void clapEditorOpenClose(Context&);

}  // namespace torture
