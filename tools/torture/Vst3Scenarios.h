// The scenarios that make VST 3's own calls: bus arrangements, the calls before setup, states
// that are garbage, parameter changes at every offset of a block, and the view. They run on a
// Vst3Rig, in the same list as every format's (Scenarios.cpp).
#pragma once

#include "Scenarios.h"
#include "Vst3Rig.h"

namespace torture {

inline const Vst3Info& vst3Info(const Context& c) {
    return static_cast<const Vst3Subject&>(c.subject).info;
}
inline Vst3Rig* vst3Rig(Context& c) { return static_cast<Vst3Rig*>(c.rig()); }

void busArrangements(Context&);
void processBeforeSetup(Context&);
void stateGarbage(Context&);
void parameterFlood(Context&);
void viewOpenClose(Context&);

}  // namespace torture
