// The parameters as a CLAP host sees them, derived from the parameter table: one for every
// parameter the effect offers (adapter/Texts.h: not kFreqAlt, which is kFreq under another index,
// nor the spare), in index order, each with its VST 2 index as its id. A continuous setting's
// value is the effect's own, 0 to 1, Release 0 to 2 (kSens sets it to twice its own value), as
// the VST 2 plug-in's host sets it. A stepped one's is its step, since CLAP hosts take stepped
// values as whole numbers: 0 to 2 for the switches of three positions, 0 to 6 for the Beat (1/1
// to 1/64), and 0 and 1 for the buttons, which are the effect's own values there. The switches and
// the Beat are enumerated (each step has a name), the readouts read-only.
#pragma once

#include <cstdint>

#include "ClapExtensions.h"
#include "Texts.h"

namespace clapplugin::params {

constexpr uint32_t countOffered() {
    uint32_t n = 0;
    for (int32_t i = 0; i < kNumParams; ++i) n += adapter::isOffered(i) ? 1 : 0;
    return n;
}
inline constexpr uint32_t kCount = countOffered();

// The effect's index at a place of the host's list, or -1 past its end.
int32_t indexAt(uint32_t place);
// The effect's index of an id, or -1 for an id of no parameter.
constexpr int32_t indexOf(clap_id id) {
    return id < static_cast<clap_id>(kNumParams) && adapter::isOffered(static_cast<int32_t>(id))
               ? static_cast<int32_t>(id)
               : -1;
}

// The largest value: the last step of a stepped setting, Release's 2, else 1.
constexpr double maxOf(int32_t index) {
    const int32_t steps = adapter::stepCount(index);
    return steps > 0 ? steps : adapter::rangeOf(index);
}
uint32_t flagsOf(int32_t index);

// A host's value as the effect's: a stepped one truncated to its step, then the float at or
// above the step's place (adapter::valueAt).
float valueOf(int32_t index, double plain);
// The effect's value as a host's, for a value of a step's own where the parameter is stepped (what
// the effect sets off). The effect takes any other value too, from its editor's Beat knob or a
// state saved by another format: its step is the one with the same text (Plugin::stepOf).
double plainOf(int32_t index, float value);

void info(uint32_t place, double defaultValue, clap_param_info_t* info);

}  // namespace clapplugin::params
