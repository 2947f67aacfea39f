// A parameter's value as a host of another format shows it, and the value of a text its user
// types, through an effect of the adapter's own that holds the host's values: the texts of some
// parameters depend on others (the LFO's rate on Sync and the multiple, a cutoff on the sample
// rate). The host's range is the parameter's own, seen as a position from 0 to 1: the effect's
// value, but Release's 0 to 2 (kSens sets it to twice its own value) as 0 to 1; a stepped
// parameter's step k of n lies at k / n. Everything here runs on the thread that owns the effect.
#pragma once

#include <cstdint>
#include <string>

#include "ParameterTable.h"
#include "aeffectx.h"

namespace adapter {

// What a host offers: every parameter of its own (a symbol: not kFreqAlt, which is kFreq under
// another index, nor the spare); the settings are those that are no readout.
constexpr bool isOffered(int32_t index) {
    return isParameter(index) && kParameters[index].symbol &&
           kParameters[index].kind != ParameterKind::spare;
}
constexpr bool isSetting(int32_t index) {
    return isOffered(index) && kParameters[index].kind == ParameterKind::user;
}
constexpr bool isReadout(int32_t index) {
    return isOffered(index) && kParameters[index].kind == ParameterKind::readout;
}

// The largest value of a setting (ParameterTable.h).
constexpr double rangeOf(int32_t index) { return largestValue(index); }
// Steps less one of a stepped setting, 0 for a continuous one or a readout.
constexpr int32_t stepCount(int32_t index) {
    return isSetting(index) && kParameters[index].steps > 0 ? kParameters[index].steps - 1 : 0;
}

// A position (limited to 0 to 1) as the effect's value, and back. A stepped parameter takes the
// float at or above the position, so that step k / n lands in step k: the nearest float to 5/6
// lies below it, and the Beat would show 1/16 twice; a position within a millionth of a step is
// that step's, for hosts that hand the step over as a float.
float valueAt(int32_t index, double position);
double positionOf(int32_t index, float value);

// The text without the spaces around it.
std::string trimmed(const std::string& text);

// The effect's display of value for the parameter, trimmed, with the effect left as it was: every
// value that changed is put back, in index order, so that Sync's and Sens's side effects are
// undone too. A readout, which the effect shows but does not take, has the text that a setting
// with the same kind of display gives the value.
std::string textOf(AEffect* effect, int32_t index, float value);

// The position whose text is text, or false: for a stepped parameter its step's, for a
// continuous one found by bisection over the numbers the display shows, which rise or fall with
// the value. The text is taken as it is; trim it first.
bool positionOfText(AEffect* effect, int32_t index, const std::string& text, double* position);

}  // namespace adapter
