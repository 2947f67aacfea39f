// The scenarios that make LV2's own calls: when ports are connected, runs of no frames, and
// nonsense in the transport, the controls and the events as LV2 carries them. They run on an
// Lv2Rig, in the same list as every format's (Scenarios.cpp).
#pragma once

#include "Lv2Rig.h"
#include "Scenarios.h"

namespace torture {

inline const Lv2Info& lv2Info(const Context& c) {
    return static_cast<const Lv2Subject&>(c.subject).info;
}
inline Lv2Rig* lv2Rig(Context& c) { return static_cast<Lv2Rig*>(c.rig()); }

void connectAtRun(Context&);
void connectBetweenRuns(Context&);
void runZeroFrames(Context&);
void positionNonsense(Context&);
void controlsNonsense(Context&);
void eventsOdd(Context&);

}  // namespace torture
