// The state record and the bank record as bytes: the layouts that the formats store, the round
// trip, and every kind of record that is refused without touching what it was to be read into.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "StateRecord.h"

namespace {

using state_record::kSize;
using state_record::State;
using Bytes = std::vector<uint8_t>;

// A state with a different value for every parameter the record keeps.
State sample() {
    State s;
    s.program = 9;
    std::strcpy(s.name, "Crush again");
    for (int32_t i = 0; i < kNumParams; ++i)
        s.values[i] = state_record::keepsValue(i) ? 0.03125f * static_cast<float>(i + 1) : 0.0f;
    return s;
}

Bytes recordOf(const State& s) {
    uint8_t bytes[kSize];
    state_record::write(s, bytes);
    return Bytes(bytes, bytes + kSize);
}

bool same(const State& a, const State& b) {
    return a.program == b.program && std::memcmp(a.name, b.name, sizeof a.name) == 0 &&
           std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

uint32_t wordAt(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void putWord(Bytes& b, size_t at, uint32_t word) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(word >> (8 * i));
}

uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

constexpr size_t kNameAt = 12, kCountAt = 36, kValuesAt = 40;
size_t valueAt(int32_t index) { return kValuesAt + 4 * static_cast<size_t>(index); }

}  // namespace

TEST(StateRecord, IsTheMagicTheVersionTheProgramItsNameTheCountAndTheValuesLittleEndian) {
    const State s = sample();
    const Bytes b = recordOf(s);
    ASSERT_EQ(b.size(), 148u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "BRKV");
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 12), (Bytes{1, 0, 0, 0, 9, 0, 0, 0}));
    EXPECT_EQ(std::string(b.begin() + kNameAt, b.begin() + kNameAt + 24),
              std::string("Crush again") + std::string(13, '\0'));
    EXPECT_EQ(Bytes(b.begin() + kCountAt, b.begin() + kValuesAt), (Bytes{27, 0, 0, 0}));
    // 0.03125 x 2 = 2^-4 for kQ: the float 0x3D800000, its low byte first.
    EXPECT_EQ(Bytes(b.begin() + valueAt(kQ), b.begin() + valueAt(kQ) + 4),
              (Bytes{0x00, 0x00, 0x80, 0x3D}));
    for (int32_t i = 0; i < kNumParams; ++i)
        EXPECT_EQ(wordAt(b, valueAt(i)), bitsOf(s.values[i])) << kParameters[i].id;
}

TEST(StateRecord, KeepsTheSettingsAndWritesTheReadoutsAndTheSpareAsZero) {
    State s = sample();
    for (int32_t i = 0; i < kNumParams; ++i) s.values[i] = 0.75f;
    const Bytes b = recordOf(s);
    for (int32_t i = 0; i < kNumParams; ++i) {
        const bool setting = kParameters[i].kind == ParameterKind::user;
        EXPECT_EQ(wordAt(b, valueAt(i)), setting ? bitsOf(0.75f) : 0u) << kParameters[i].id;
    }
}

TEST(StateRecord, ReadsBackWhatItWroteBitForBit) {
    State odd = sample();
    odd.program = 15;
    odd.values[kFreq] = -0.0f;
    odd.values[kQ] = std::numeric_limits<float>::denorm_min();
    odd.values[kMix] = 1.0e30f;  // any finite value, as the effect stores any value it is given
    odd.values[kRelease] = 2.0f;
    State first = sample();
    first.program = 0;
    std::memset(first.name, 0, sizeof first.name);
    for (const State& s : {sample(), odd, first}) {
        State back;
        const Bytes b = recordOf(s);
        ASSERT_TRUE(state_record::read(b.data(), b.size(), &back));
        EXPECT_TRUE(same(back, s));
        EXPECT_EQ(recordOf(back), b);
    }
}

TEST(StateRecord, WritesTheNameUpToItsZeroAndAtMostTwentyThreeCharacters) {
    State s = sample();
    std::memset(s.name, 'x', sizeof s.name);
    s.name[5] = 0;
    s.name[7] = 'y';  // after the zero: not part of the name
    Bytes b = recordOf(s);
    EXPECT_EQ(std::string(b.begin() + kNameAt, b.begin() + kNameAt + 24),
              std::string(5, 'x') + std::string(19, '\0'));
    std::memset(s.name, 'z', sizeof s.name);  // no zero at all
    b = recordOf(s);
    EXPECT_EQ(std::string(b.begin() + kNameAt, b.begin() + kNameAt + 24),
              std::string(23, 'z') + std::string(1, '\0'));
}

TEST(StateRecord, RefusesAnythingButAWholeRecordOfThisVersionAndLeavesTheStateAlone) {
    const Bytes good = recordOf(sample());
    const struct {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"no bytes", [](Bytes& b) { b.clear(); }},
        {"one byte short", [](Bytes& b) { b.pop_back(); }},
        {"the values missing", [](Bytes& b) { b.resize(kValuesAt); }},
        {"a byte after it", [](Bytes& b) { b.push_back(0); }},
        {"another record after it", [](Bytes& b) { b.insert(b.end(), b.begin(), b.end()); }},
        {"another magic", [](Bytes& b) { b[0] = 'b'; }},
        {"version 0", [](Bytes& b) { putWord(b, 4, 0); }},
        {"version 2", [](Bytes& b) { putWord(b, 4, 2); }},
        {"program -1", [](Bytes& b) { putWord(b, 8, 0xFFFFFFFF); }},
        {"program 16", [](Bytes& b) { putWord(b, 8, 16); }},
        {"a name without its zero", [](Bytes& b) { std::fill_n(&b[kNameAt], 24, 'n'); }},
        {"a byte after the name's zero", [](Bytes& b) { b[kNameAt + 20] = 'n'; }},
        {"26 values", [](Bytes& b) { putWord(b, kCountAt, 26); }},
        {"28 values", [](Bytes& b) { putWord(b, kCountAt, 28); }},
        {"a NaN", [](Bytes& b) { putWord(b, valueAt(kSync), 0x7FC00000); }},
        {"an infinity", [](Bytes& b) { putWord(b, valueAt(kOutputVolume), 0xFF800000); }},
        {"a readout that is not 0", [](Bytes& b) { putWord(b, valueAt(kVuLeft), bitsOf(0.5f)); }},
        {"a minus zero for the spare", [](Bytes& b) { putWord(b, valueAt(kSpare), 0x80000000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        c.spoil(b);
        State untouched;
        untouched.program = 4;
        std::strcpy(untouched.name, "as it was");
        for (float& v : untouched.values) v = 0.125f;
        State s = untouched;
        EXPECT_FALSE(state_record::read(b.data(), b.size(), &s));
        EXPECT_TRUE(same(s, untouched));
    }
    State s;
    EXPECT_FALSE(state_record::read(nullptr, kSize, &s));
}

namespace {

// A bank of a different value for every field of every program, and a name for each.
bank_record::Bank sampleBank() {
    bank_record::Bank bank;
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        std::snprintf(bank.programs[p].name, kProgramNameSize, "Stored %d", p);
        for (int32_t i = 0; i < kNumParams; ++i)
            if (bank_record::programKeeps(i))
                bank.programs[p].values[i] = static_cast<float>(p * kNumParams + i) / 1024.0f;
    }
    bank.current = sample();
    return bank;
}

Bytes bankOf(const bank_record::Bank& bank) {
    uint8_t bytes[bank_record::kSize];
    bank_record::write(bank, bytes);
    return Bytes(bytes, bytes + sizeof bytes);
}

constexpr size_t kProgramsAt = 16, kStoredSize = 24 + 4 * 18;
constexpr size_t kStateAt = kProgramsAt + kNumPrograms * kStoredSize;

}  // namespace

TEST(BankRecord, IsTheHeaderTheSixteenStoredProgramsAndTheState) {
    const bank_record::Bank bank = sampleBank();
    const Bytes b = bankOf(bank);
    ASSERT_EQ(b.size(), kStateAt + kSize);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "BRKB");
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 16), (Bytes{1, 0, 0, 0, 16, 0, 0, 0, 18, 0, 0, 0}));
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        const size_t at = kProgramsAt + p * kStoredSize;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at])), bank.programs[p].name);
        // The fields a program keeps, in index order.
        size_t field = at + 24;
        for (int32_t i = 0; i < kNumParams; ++i) {
            if (!kParameters[i].field) continue;
            EXPECT_EQ(wordAt(b, field), bitsOf(bank.programs[p].values[i])) << p << " " << i;
            field += 4;
        }
        EXPECT_EQ(field, at + kStoredSize);
    }
    EXPECT_EQ(Bytes(b.begin() + kStateAt, b.end()), recordOf(bank.current));

    bank_record::Bank back;
    ASSERT_TRUE(bank_record::read(b.data(), b.size(), &back));
    EXPECT_EQ(bankOf(back), b);
    EXPECT_TRUE(same(back.current, bank.current));
}

TEST(BankRecord, RefusesAnythingButAWholeBankOfThisVersionAndLeavesTheBankAlone) {
    const Bytes good = bankOf(sampleBank());
    const struct {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"no bytes", [](Bytes& b) { b.clear(); }},
        {"one byte short", [](Bytes& b) { b.pop_back(); }},
        {"the state missing", [](Bytes& b) { b.resize(kStateAt); }},
        {"a byte after it", [](Bytes& b) { b.push_back(0); }},
        {"another magic", [](Bytes& b) { b[3] = 'V'; }},
        {"version 2", [](Bytes& b) { putWord(b, 4, 2); }},
        {"15 programs", [](Bytes& b) { putWord(b, 8, 15); }},
        {"19 fields", [](Bytes& b) { putWord(b, 12, 19); }},
        {"a name without its zero",
         [](Bytes& b) { std::fill_n(&b[kProgramsAt + 3 * kStoredSize], 24, 'n'); }},
        {"a byte after a name's zero", [](Bytes& b) { b[kProgramsAt + 23] = 'n'; }},
        {"a stored NaN", [](Bytes& b) { putWord(b, kProgramsAt + 24, 0x7FC00000); }},
        {"a stored infinity", [](Bytes& b) { putWord(b, kStateAt - 4, 0x7F800000); }},
        {"a state of program 16", [](Bytes& b) { putWord(b, kStateAt + 8, 16); }},
        {"a state with a readout", [](Bytes& b) { putWord(b, kStateAt + valueAt(kVuRight), 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        c.spoil(b);
        bank_record::Bank untouched;
        std::strcpy(untouched.programs[2].name, "as it was");
        bank_record::Bank bank = untouched;
        EXPECT_FALSE(bank_record::read(b.data(), b.size(), &bank));
        EXPECT_EQ(bankOf(bank), bankOf(untouched));
    }
}
