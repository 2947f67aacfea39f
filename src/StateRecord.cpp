#include "StateRecord.h"

#include <cmath>
#include <cstring>

namespace state_record {

namespace {

constexpr size_t kNameAt = 12;
constexpr size_t kCountAt = kNameAt + kProgramNameSize;
constexpr size_t kValuesAt = kCountAt + 4;
static_assert(kValuesAt + 4 * size_t{kNumParams} == kSize, "the fields fill the record");

void putWord(uint8_t* at, uint32_t word) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(word >> (8 * i));
}

uint32_t wordAt(const uint8_t* at) {
    uint32_t word = 0;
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

}  // namespace

void write(const State& state, uint8_t (&bytes)[kSize]) {
    std::memset(bytes, 0, kSize);
    std::memcpy(bytes, kMagic, sizeof kMagic);
    putWord(bytes + 4, kVersion);
    putWord(bytes + 8, static_cast<uint32_t>(state.program));
    for (size_t i = 0; i + 1 < kProgramNameSize && state.name[i]; ++i)
        bytes[kNameAt + i] = static_cast<uint8_t>(state.name[i]);
    putWord(bytes + kCountAt, kNumParams);
    for (int32_t i = 0; i < kNumParams; ++i)
        putWord(bytes + kValuesAt + 4 * i, keepsValue(i) ? bitsOf(state.values[i]) : 0);
}

bool read(const uint8_t* bytes, size_t size, State* state) {
    if (!bytes || size != kSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0 ||
        wordAt(bytes + 4) != kVersion || wordAt(bytes + kCountAt) != kNumParams)
        return false;
    const auto program = static_cast<int32_t>(wordAt(bytes + 8));
    if (!isProgram(program)) return false;

    const uint8_t* const name = bytes + kNameAt;
    const auto* end = static_cast<const uint8_t*>(std::memchr(name, 0, kProgramNameSize));
    if (!end) return false;
    for (const uint8_t* p = end; p < name + kProgramNameSize; ++p)
        if (*p) return false;

    State read;
    read.program = program;
    std::memcpy(read.name, name, kProgramNameSize);
    for (int32_t i = 0; i < kNumParams; ++i) {
        const uint32_t bits = wordAt(bytes + kValuesAt + 4 * i);
        read.values[i] = floatOf(bits);
        if (keepsValue(i) ? !std::isfinite(read.values[i]) : bits != 0) return false;
    }
    *state = read;
    return true;
}

}  // namespace state_record
