// A state for the tests of restoring one whole: it holds, for each value that a side effect of
// another sets (Sync sets the LFO's multiple to 0 and its rate to 0.125, Sens the attack to its
// value and the release to twice it), something else, so that a restore through the side effects
// would not give it back.
#pragma once

#include <cstdint>
#include <cstring>

#include "ParameterTable.h"
#include "StateRecord.h"

namespace testing_support {

inline state_record::State awkwardState(int32_t program, const char* name) {
    state_record::State s;
    s.program = program;
    std::strncpy(s.name, name, sizeof s.name - 1);
    const struct {
        int32_t index;
        float value;
    } values[] = {
        {kFreq, 0.33f},         {kQ, 0.71f},
        {kSens, 0.3f},          {kBitCrush, 0.8f},
        {kModSource, 0.5f},     {kFilterType, 0.0f},
        {kSync, 1.0f},          {kLfoRateMultiple, 1.0f},
        {kBeat, 0.45f},         {kReverseEnv, 1.0f},
        {kAttack, 0.05f},       {kRelease, 1.5f},
        {kVolume, 0.25f},       {kMidiNoteRange, 0.2f},
        {kLfoEffect, 0.6f},     {kLfoRate, 0.7f},
        {kEnvEffect, 0.4f},     {kScrambleDry, 1.0f},
        {kScrambleWet, 0.0f},   {kMix, 0.55f},
        {kOutputVolume, 0.45f},
    };
    for (const auto& v : values) s.values[v.index] = v.value;
    s.values[kFreqAlt] = s.values[kFreq];
    return s;
}

}  // namespace testing_support
