// The effect's state as one small record that every format stores the same way: the current
// program, its name and every parameter's value. The bytes, all little-endian:
//
//   "BRKV" | version 1 (u32) | program (i32) | name (24 bytes) | count 27 (u32) | 27 values (f32)
//
// The name is the program's, zero-terminated and padded with zeros. A readout or the spare holds
// no setting and is written as 0, so that a state does not change with every meter reading.
//
// A state is applied to the effect whole, as its host interface takes it: select the program,
// set its name, then every value of restoresValue in index order. kSync (7) comes before
// kLfoRateMultiple (8) and kLfoRate (17), and kSens (2) before kAttack (11) and kRelease (12),
// so the values that the side effects of Sync and Sens set are overwritten by the saved ones.
//
// The VST 2 plug-in's program chunk is this record. Its bank chunk is the bank record below: the
// program store as it stands, then the state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ParameterTable.h"

namespace state_record {

inline constexpr uint8_t kMagic[4] = {'B', 'R', 'K', 'V'};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kSize = 4 + 4 + 4 + kProgramNameSize + 4 + 4 * size_t{kNumParams};

struct State {
    int32_t program = 0;
    char name[kProgramNameSize] = {};
    float values[kNumParams] = {};
};

// Whether a restore sets this parameter: the settings, each once (kFreqAlt is kFreq's value
// under another index and is left to kFreq).
constexpr bool restoresValue(int32_t index) {
    if (!isParameter(index) || kParameters[index].kind != ParameterKind::user) return false;
    for (int32_t i = 0; i < index; ++i)
        if (kParameters[i].value == kParameters[index].value) return false;
    return true;
}
// Whether the record keeps the parameter's value; the others are written as 0.
constexpr bool keepsValue(int32_t index) {
    return isParameter(index) && kParameters[index].kind == ParameterKind::user;
}

// The record of a state. The name is taken up to its first zero, at most 23 characters; the
// values of the parameters that the record does not keep are written as 0.
void write(const State& state, uint8_t (&bytes)[kSize]);

// The state that bytes hold. Everything is checked before *state is written: anything but a
// whole record of this version, in the form write gives it (another magic, version or count, a
// program outside 0 to 15, a name without its zero or with other bytes after it, a value that is
// no finite number, or a value that the record does not keep other than 0, a short record or
// bytes after it) is refused, and *state is left as it was.
bool read(const uint8_t* bytes, size_t size, State* state);

}  // namespace state_record

// The bank record: the 16 programs as the program store holds them (their names as renamed, and
// the values that kQ, kFilterType and kVolume wrote back), then the state. Little-endian:
//
//   "BRKB" | version 1 (u32) | programs 16 (u32) | fields 18 (u32)
//   | 16 x ( name (24 bytes) | 18 values (f32) ) | the state record (state_record::kSize bytes)
//
// A program's values are those of the parameters a program keeps (programKeeps), in index order:
// kFreq, kQ, kSens, kBitCrush, kModSource, kFilterType, kSync, kLfoRateMultiple, kBeat,
// kReverseEnv, kVolume, kLfoEffect, kLfoRate, kEnvEffect, kScrambleDry, kScrambleWet, kMix,
// kOutputVolume. Names are written as the state's is. A bank is restored by setting the program
// store to it directly, then applying its state whole as a state is applied.
namespace bank_record {

// Whether a stored program keeps the parameter's value.
constexpr bool programKeeps(int32_t index) {
    return isParameter(index) && kParameters[index].field != nullptr;
}

constexpr uint32_t keptFields() {
    uint32_t n = 0;
    for (int32_t i = 0; i < kNumParams; ++i) n += programKeeps(i) ? 1 : 0;
    return n;
}

inline constexpr uint8_t kMagic[4] = {'B', 'R', 'K', 'B'};
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kFields = keptFields();
inline constexpr size_t kProgramSize = kProgramNameSize + 4 * size_t{kFields};
inline constexpr size_t kSize = 16 + kNumPrograms * kProgramSize + state_record::kSize;

struct Program {
    char name[kProgramNameSize] = {};
    float values[kNumParams] = {};  // by parameter index; only those of programKeeps are held
};

struct Bank {
    Program programs[kNumPrograms];
    state_record::State current;
};

// The record of a bank; names and the values not kept as state_record::write treats them.
void write(const Bank& bank, uint8_t (&bytes)[kSize]);

// The bank that bytes hold. As state_record::read, everything is checked before *bank is
// written: another magic, version, number of programs or of fields, a name without its zero or
// with other bytes after it, a value that is no finite number, a state that state_record::read
// refuses, a short record or bytes after it are refused, and *bank is left as it was.
bool read(const uint8_t* bytes, size_t size, Bank* bank);

}  // namespace bank_record
