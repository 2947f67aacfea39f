/*
 * Translates between the host's list and plain values and the effect's indices and floats. Stepped
 * parameters go by whole steps, continuous ones by position times range, and readouts pass through
 * unscaled.
 */
#include "Params.h"

#include <cmath>
#include <cstring>

namespace clapplugin::params {

int32_t indexAt(uint32_t place) {
    uint32_t seen = 0;
    for (int32_t i = 0; i < kNumParams; ++i)
        if (adapter::isOffered(i) && seen++ == place) return i;
    return -1;
}

uint32_t flagsOf(int32_t index) {
    if (adapter::isReadout(index)) return CLAP_PARAM_IS_READONLY;
    uint32_t flags = CLAP_PARAM_IS_AUTOMATABLE;
    const int32_t steps = adapter::stepCount(index);
    if (steps > 0) flags |= CLAP_PARAM_IS_STEPPED;
    if (steps > 1) flags |= CLAP_PARAM_IS_ENUM;  // the buttons are on or off, not a list
    return flags;
}

float valueOf(int32_t index, double plain) {
    if (adapter::isReadout(index)) return static_cast<float>(plain);
    const int32_t steps = adapter::stepCount(index);
    if (steps == 0) return adapter::valueAt(index, plain / adapter::rangeOf(index));
    // With 2 steps, 1.7 becomes step 1 and position 0.5, while 5 is held to step 2 and a negative
    // value to 0.
    const double step = plain >= 0.0 ? std::trunc(std::fmin(plain, steps)) : 0.0;  // NaN: 0
    return adapter::valueAt(index, step / steps);
}

double plainOf(int32_t index, float value) {
    if (adapter::isReadout(index)) return value;
    const int32_t steps = adapter::stepCount(index);
    const double position = adapter::positionOf(index, value);
    // Position 0.5 of 2 steps gives 1; rounding absorbs the float's small error.
    return steps > 0 ? std::round(position * steps) : position * adapter::rangeOf(index);
}

void info(uint32_t place, double defaultValue, clap_param_info_t* info) {
    // The place must be below kCount: past the end indexAt gives -1, which would index outside
    // kParameters.
    const int32_t index = indexAt(place);
    std::memset(info, 0, sizeof *info);
    info->id = static_cast<clap_id>(index);
    info->flags = flagsOf(index);
    std::strncpy(info->name, kParameters[index].name, sizeof info->name - 1);
    info->min_value = 0.0;
    info->max_value = maxOf(index);
    info->default_value = defaultValue;
}

}  // namespace clapplugin::params
