/*
 * Converts the effect's state and its whole program bank to fixed-size little-endian byte records
 * and back. Writers place each field at an offset fixed at compile time or reached by a running
 * pointer. Readers check the size and header first, decode into a local, and assign it to the
 * caller's object only after the last check has passed. The bank record ends with a complete state
 * record, so the bank functions hand that part to the state functions.
 */
#include "StateRecord.h"

#include <cmath>
#include <cstring>

namespace {

// Shifting makes the order independent of the processor: 0x01020304 is stored as 04 03 02 01.
void putWord(uint8_t* at, uint32_t word) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(word >> (8 * i));
}

uint32_t wordAt(const uint8_t* at) {
    uint32_t word = 0;
    // The cast comes before the shift because a byte promotes to int, where 0x80 << 24 would not
    // fit.
    for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(at[i]) << (8 * i);
    return word;
}

uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A name up to its first zero, at most 23 characters, padded with zeros.
void putName(uint8_t* at, const char (&name)[kProgramNameSize]) {
    // The loop below stops before the last byte, so this zero stays as the terminator even for a
    // full-length name.
    std::memset(at, 0, kProgramNameSize);
    for (size_t i = 0; i + 1 < kProgramNameSize && name[i]; ++i)
        at[i] = static_cast<uint8_t>(name[i]);
}

// A name as putName writes it: a zero, and nothing but zeros after it.
bool readName(const uint8_t* at, char (&name)[kProgramNameSize]) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(at, 0, kProgramNameSize));
    if (!end) return false;
    for (const uint8_t* p = end; p < at + kProgramNameSize; ++p)
        if (*p) return false;
    std::memcpy(name, at, kProgramNameSize);
    return true;
}

}  // namespace

namespace state_record {

namespace {

// With 24-byte names the offsets are 12, 36 and 40, and 27 values end the record at 148.
constexpr size_t kNameAt = 12;
constexpr size_t kCountAt = kNameAt + kProgramNameSize;
constexpr size_t kValuesAt = kCountAt + 4;
static_assert(kValuesAt + 4 * size_t{kNumParams} == kSize, "the fields fill the record");

}  // namespace

void write(const State& state, uint8_t (&bytes)[kSize]) {
    std::memset(bytes, 0, kSize);
    std::memcpy(bytes, kMagic, sizeof kMagic);
    putWord(bytes + 4, kVersion);
    putWord(bytes + 8, static_cast<uint32_t>(state.program));
    putName(bytes + kNameAt, state.name);
    putWord(bytes + kCountAt, kNumParams);
    for (int32_t i = 0; i < kNumParams; ++i)
        putWord(bytes + kValuesAt + 4 * i, keepsValue(i) ? bitsOf(state.values[i]) : 0);
}

bool read(const uint8_t* bytes, size_t size, State* state) {
    // The size is tested before any byte is read, so a short buffer is never overrun.
    if (!bytes || size != kSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0 ||
        wordAt(bytes + 4) != kVersion || wordAt(bytes + kCountAt) != kNumParams)
        return false;
    State read;
    read.program = static_cast<int32_t>(wordAt(bytes + 8));
    if (!isProgram(read.program) || !readName(bytes + kNameAt, read.name)) return false;
    for (int32_t i = 0; i < kNumParams; ++i) {
        const uint32_t bits = wordAt(bytes + kValuesAt + 4 * i);
        read.values[i] = floatOf(bits);
        // An unkept value is compared by its bits, so negative zero (0x80000000) is refused too.
        if (keepsValue(i) ? !std::isfinite(read.values[i]) : bits != 0) return false;
    }
    *state = read;
    return true;
}

}  // namespace state_record

namespace bank_record {

namespace {

constexpr size_t kProgramsAt = 16;
constexpr size_t kStateAt = kProgramsAt + kNumPrograms * kProgramSize;
static_assert(kStateAt + state_record::kSize == kSize, "the fields fill the record");
// A change in the number of kept parameters would alter the layout under the same version, so it
// stops the build.
static_assert(kFields == 18, "the program record's 18 fields");

}  // namespace

void write(const Bank& bank, uint8_t (&bytes)[kSize]) {
    std::memcpy(bytes, kMagic, sizeof kMagic);
    putWord(bytes + 4, kVersion);
    putWord(bytes + 8, kNumPrograms);
    putWord(bytes + 12, kFields);
    uint8_t* at = bytes + kProgramsAt;
    for (const Program& program : bank.programs) {
        putName(at, program.name);
        at += kProgramNameSize;
        for (int32_t i = 0; i < kNumParams; ++i) {
            // Skipped parameters take no room here, unlike in the state record, where each index
            // has its slot.
            if (!programKeeps(i)) continue;
            putWord(at, bitsOf(program.values[i]));
            at += 4;
        }
    }
    // The state writer takes an array of exactly its record size, which a pointer into the bank's
    // bytes is not.
    uint8_t state[state_record::kSize];
    state_record::write(bank.current, state);
    std::memcpy(bytes + kStateAt, state, sizeof state);
}

bool read(const uint8_t* bytes, size_t size, Bank* bank) {
    if (!bytes || size != kSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0 ||
        wordAt(bytes + 4) != kVersion || wordAt(bytes + 8) != kNumPrograms ||
        wordAt(bytes + 12) != kFields)
        return false;
    Bank read;
    const uint8_t* at = bytes + kProgramsAt;
    for (Program& program : read.programs) {
        if (!readName(at, program.name)) return false;
        at += kProgramNameSize;
        for (int32_t i = 0; i < kNumParams; ++i) {
            // Values skipped here stay 0 from the initializer of Program.
            if (!programKeeps(i)) continue;
            program.values[i] = floatOf(wordAt(at));
            if (!std::isfinite(program.values[i])) return false;
            at += 4;
        }
    }
    if (!state_record::read(bytes + kStateAt, state_record::kSize, &read.current)) return false;
    *bank = read;
    return true;
}

}  // namespace bank_record
