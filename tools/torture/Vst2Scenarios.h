// The scenarios that make VST 2's own calls: opcodes, call orders, programs, event lists, the
// editor. They run on a Vst2Rig, in the same list as every format's (Scenarios.cpp).
#pragma once

#include <memory>

#include "Scenarios.h"
#include "Vst2Rig.h"

namespace torture {

inline const PluginInfo& vst2Info(const Context& c) {
    return static_cast<const Vst2Subject&>(c.subject).info;
}
inline std::unique_ptr<Vst2Rig> loadVst2(Context& c) {
    return Vst2Rig::load(vst2Info(c), c.report);
}
inline Vst2Rig* vst2Rig(Context& c) { return static_cast<Vst2Rig*>(c.rig()); }

void closeWithoutResume(Context&);
void resumeTwice(Context&);
void setBeforeResume(Context&);
void processBeforeResume(Context&);
void unknownOpcodes(Context&);
void oddCanDo(Context&);

void blocksBeyondAnnounced(Context&);
void blockSizeChangedResumed(Context&);
void nullBuffers(Context&);
void inPlace(Context&);
void sampleRateChangedResumed(Context&);
void timeNoFlags(Context&);

void parameterValues(Context&);
void parameterIndices(Context&);
void scrambleSwitching(Context&);
void programNumbers(Context&);
void programNames(Context&);
void programNameIndexed(Context&);
void chunkGarbage(Context&);
void midiEmpty(Context&);
void midiOtherTypes(Context&);
void midiMalformed(Context&);
void parametersFromSecondThread(Context&);

void editorCallOrder(Context&);
void editorOpenClose(Context&);

}  // namespace torture
