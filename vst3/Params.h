// The parameters as a VST 3 host sees them, derived from the parameter table: the effect's own,
// whose ids are their VST 2 indices, for every parameter of its own (a symbol: not kFreqAlt,
// which is kFreq under another index, nor the spare), in index order; then the program change and
// the bypass (src/Identity.h). A normalised value is the effect's value, but Release's range is
// 0 to 2 (kSens sets it to twice its own value): normalised n is the value 2n. The switches and
// the Beat are stepped, the readouts read-only; the readouts reach the host as the processor's
// output changes.
#pragma once

#include <cstdint>

#include "Identity.h"
#include "ParameterTable.h"
#include "Vst3Controller.h"

namespace vst3plugin::params {

using vst3::ParamID;

constexpr bool isOffered(int32_t index) {
    return isParameter(index) && kParameters[index].symbol &&
           kParameters[index].kind != ParameterKind::spare;
}
// What the host sets: an offered parameter that is no readout.
constexpr bool isSetting(int32_t index) {
    return isOffered(index) && kParameters[index].kind == ParameterKind::user;
}
constexpr bool isReadout(int32_t index) {
    return isOffered(index) && kParameters[index].kind == ParameterKind::readout;
}

constexpr int32_t countOffered() {
    int32_t n = 0;
    for (int32_t i = 0; i < kNumParams; ++i) n += isOffered(i) ? 1 : 0;
    return n;
}
inline constexpr int32_t kOffered = countOffered();
inline constexpr int32_t kCount = kOffered + 2;  // with the program change and the bypass
inline constexpr ParamID kProgramChange = identity::kVst3ProgramChangeId;
inline constexpr ParamID kBypass = identity::kVst3BypassId;
static_assert(kProgramChange >= kNumParams && kBypass >= kNumParams && kProgramChange != kBypass,
              "the plug-in's own ids lie outside the effect's indices");

// The id at a place of the host's list; kNoParamId past its end.
ParamID idAt(int32_t place);
// The effect's index of an id, or -1 for the program change, the bypass and ids of no parameter.
constexpr int32_t indexOf(ParamID id) {
    return id < static_cast<ParamID>(kNumParams) && isOffered(static_cast<int32_t>(id))
               ? static_cast<int32_t>(id)
               : -1;
}
// Whether the host may know the id at all.
constexpr bool isKnown(ParamID id) {
    return indexOf(id) >= 0 || id == kProgramChange || id == kBypass;
}

// Positions less one of a stepped parameter, 0 for a continuous one.
int32_t stepCount(ParamID id);
// A host's normalised value as the effect's value, and back (limited to 0 to 1). A stepped
// parameter takes the float at or above n, so that the host's step k / steps lands in step k:
// the nearest float to 5/6 lies below it, and the Beat would show 1/16 twice; a value within
// a millionth of a step is that step's, for hosts that hand the step over as a float.
float toValue(int32_t index, double normalized);
double toNormalized(int32_t index, float value);

// The host's description of the parameter at place; the default as given.
vst3::ParameterInfo info(int32_t place, double defaultNormalized);

// The program change's step for a normalised value, and back.
int32_t programOf(double normalized);
double normalizedOfProgram(int32_t program);

}  // namespace vst3plugin::params
