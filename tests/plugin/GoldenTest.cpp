// The whole chain's output, bit for bit, against a committed table: every program and a set of
// settings that reach each stage's corners, each in several block sizes, through the binary. A
// change that speeds the chain up must leave every hash as it is. With
// BRAKVANE_REGENERATE_GOLDEN=1 in the environment the test rewrites the table instead.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ParameterTable.h"
#include "SteadyTransport.h"
#include "TestSupport.h"

namespace {

const std::filesystem::path kTable =
    std::filesystem::path(__FILE__).parent_path() / "golden" / "chain.txt";

constexpr double kRate = 44100.0;
constexpr double kTempo = 120.0;
constexpr int kFrames = 96000;  // more than a bar of 88200 frames, so recorded slices come back
const int kBlockSizes[] = {1, 37, 512, 4096};

// FNV-1a over 64 bits.
class Hash {
public:
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x100000001b3ull;
    }
    void floats(const float* samples, int count) { bytes(samples, sizeof(float) * count); }
    uint64_t value = 0xcbf29ce484222325ull;
};

// A repeatable stereo signal made with integer steps and float products only: noise and a
// square wave under bursts that swell past full scale and die away into silence, with a few
// samples no host should send (not a number, infinite, subnormal).
struct Signal {
    std::vector<float> l, r;
};

Signal makeSignal() {
    Signal s{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    uint32_t state = 0x2545F491u;
    float level = 0.0f;
    for (int i = 0; i < kFrames; ++i) {
        const int phase = i % 24000;
        if (phase == 0) level = 1.6f;  // a burst beyond full scale ...
        if (phase < 16000)
            level *= 0.99985f;  // ... that falls away ...
        else
            level = 0.0f;  // ... into digital silence, where the filter's tails die
        for (float* channel : {&s.l[i], &s.r[i]}) {
            state = state * 1664525u + 1013904223u;
            const float noise = static_cast<float>(static_cast<int32_t>(state)) * 4.656613e-10f;
            const float square = (i / (channel == &s.l[i] ? 150 : 233)) % 2 ? 0.3f : -0.3f;
            *channel = level * (0.6f * noise + square);
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float oddities[] = {nan, inf, -inf, std::numeric_limits<float>::denorm_min(), -1.0e-40f,
                              7.0e4f};
    for (int k = 0; k < 6; ++k) {
        s.l[5000 + 977 * k] = oddities[k];
        s.r[29000 + 1231 * k] = oddities[5 - k];
    }
    return s;
}

const vsthost::SteadyTransport kTransport{kRate, kTempo};

struct Setting {
    int32_t index;
    float value;
};

// How the host lays out its buffers: separate, each output over its own input, one input for
// both channels, one output for both, the outputs over the other channel's inputs, or each
// output one sample ahead of its input.
enum class Buffers { separate, inPlace, sharedInput, sharedOutput, crossed, shifted };

// A program and the settings applied after it, in order (kSync first where it appears: it
// also resets the LFO's rate and multiple).
struct Case {
    std::string name;
    int32_t program;
    std::vector<Setting> settings;
    Buffers buffers = Buffers::separate;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (int32_t p = 0; p < kNumPrograms; ++p)
        all.push_back({"program" + std::to_string(p), p, {}});
    const float manual = 0.0f, lfo = 0.5f, env = 1.0f;
    // clang-format off
    const Case extra[] = {
        {"manual", 0, {{kModSource, manual}, {kFreq, 0.62f}}},
        {"lfo_free_x1", 0, {{kSync, 0.0f}, {kModSource, lfo}, {kLfoRate, 0.8f},
                            {kLfoEffect, 0.9f}}},
        {"lfo_free_x10", 0, {{kSync, 0.0f}, {kModSource, lfo}, {kLfoRateMultiple, 0.5f},
                             {kLfoRate, 0.4f}, {kLfoEffect, 1.0f}}},
        {"lfo_free_x100", 5, {{kSync, 0.0f}, {kModSource, lfo}, {kLfoRateMultiple, 1.0f},
                              {kLfoRate, 0.3f}, {kLfoEffect, 0.7f}}},
        {"lfo_synced_x1", 0, {{kSync, 1.0f}, {kModSource, lfo}, {kLfoRate, 0.5f},
                              {kLfoEffect, 1.0f}}},
        {"lfo_synced_x100", 2, {{kSync, 1.0f}, {kModSource, lfo}, {kLfoRateMultiple, 1.0f},
                                {kLfoRate, 1.0f}, {kLfoEffect, 0.8f}}},
        {"envelope", 0, {{kModSource, env}, {kReverseEnv, 0.0f}, {kEnvEffect, 0.9f}}},
        {"envelope_reversed", 4, {{kModSource, env}, {kReverseEnv, 1.0f}, {kEnvEffect, 1.0f}}},
        {"scramble_dry_eighths", 0, {{kScrambleDry, 1.0f}, {kScrambleWet, 0.0f}, {kBeat, 0.5f}}},
        {"scramble_wet_sixteenths", 1, {{kScrambleDry, 0.0f}, {kScrambleWet, 1.0f},
                                        {kBeat, 0.67f}}},
        {"scramble_both_64ths", 0, {{kScrambleDry, 1.0f}, {kScrambleWet, 1.0f}, {kBeat, 1.0f}}},
        {"scramble_both_bars", 3, {{kScrambleDry, 1.0f}, {kScrambleWet, 1.0f}, {kBeat, 0.0f},
                                   {kMix, 0.3f}}},
        {"switch_neither_on_nor_off", 0, {{kScrambleDry, 0.9f}, {kScrambleWet, 0.0f}}},
        {"crush_one_bit", 0, {{kBitCrush, 0.1f}, {kFilterType, 0.0f}}},
        {"crush_no_bits", 6, {{kBitCrush, 0.02f}, {kMix, 0.2f}}},
        {"high_q_low_pass", 0, {{kQ, 1.0f}, {kFilterType, 0.0f}, {kBitCrush, 1.0f}, {kMix, 0.0f},
                                {kFreq, 0.3f}}},
        {"high_q_high_pass_envelope", 0, {{kQ, 1.0f}, {kFilterType, 1.0f}, {kModSource, env},
                                          {kEnvEffect, 1.0f}, {kSens, 0.01f}}},
        {"instant_smoothing", 8, {{kAttack, 0.0f}, {kRelease, 0.0f}, {kModSource, lfo}}},
        {"in_place_program0", 0, {}, Buffers::inPlace},
        {"in_place_scramble_lfo", 0, {{kModSource, lfo}, {kScrambleDry, 1.0f},
                                      {kScrambleWet, 1.0f}, {kBeat, 0.67f}}, Buffers::inPlace},
        {"shared_input_envelope", 0, {{kModSource, env}}, Buffers::sharedInput},
        {"shared_output_scramble", 0, {{kScrambleDry, 1.0f}, {kScrambleWet, 0.0f},
                                       {kBeat, 0.67f}}, Buffers::sharedOutput},
        {"crossed_high_pass", 0, {{kFilterType, 1.0f}, {kQ, 0.8f}}, Buffers::crossed},
        {"shifted_program0", 0, {}, Buffers::shifted},
    };
    // clang-format on
    all.insert(all.end(), std::begin(extra), std::end(extra));
    return all;
}

// Everything the host gets back: the outputs, the inputs (which hold the crushed samples
// afterwards) and the readouts after every block, and the dump file at the end.
uint64_t render(const Case& c, const Signal& signal, int block, const std::string& stateHome) {
    std::srand(1);
    auto plugin = testing_support::loadPlugin(stateHome);
    if (!plugin) return 0;
    plugin->timeInfo = kTransport.at(0);
    plugin->open();
    plugin->setSampleRate(static_cast<float>(kRate));
    plugin->setBlockSize(block);
    plugin->setProgram(c.program);
    for (const Setting& s : c.settings) plugin->setParameter(s.index, s.value);
    plugin->resume();
    plugin->startProcess();

    Hash hash;
    std::vector<float> in[2], out[2];
    for (int at = 0; at < kFrames; at += block) {
        const int n = std::min(block, kFrames - at);
        in[0].assign(signal.l.begin() + at, signal.l.begin() + at + n);
        in[1].assign(signal.r.begin() + at, signal.r.begin() + at + n);
        in[0].push_back(0.25f);  // one sample beyond the block, for the shifted outputs
        in[1].push_back(-0.25f);
        out[0].assign(n, 0.0f);
        out[1].assign(n, 0.0f);
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        switch (c.buffers) {
            case Buffers::separate: break;
            case Buffers::inPlace: outputs[0] = inputs[0], outputs[1] = inputs[1]; break;
            case Buffers::sharedInput: inputs[1] = inputs[0]; break;
            case Buffers::sharedOutput: outputs[1] = outputs[0]; break;
            case Buffers::crossed: outputs[0] = inputs[1], outputs[1] = inputs[0]; break;
            case Buffers::shifted: outputs[0] = inputs[0] + 1, outputs[1] = inputs[1] + 1; break;
        }
        plugin->timeInfo = kTransport.at(at);
        plugin->processReplacing(inputs, outputs, n);
        for (int ch = 0; ch < 2; ++ch) {
            hash.floats(out[ch].data(), n);
            hash.floats(in[ch].data(), n + 1);
        }
        const float readouts[] = {plugin->getParameter(kEnvelopeOut),
                                  plugin->getParameter(kVuLeft), plugin->getParameter(kVuRight)};
        hash.floats(readouts, 3);
    }
    plugin->setParameter(kSync, plugin->getParameter(kSync));  // writes the dump file
    plugin->stopProcess();
    plugin->suspend();
    plugin.reset();  // the effect's writer finishes the file before the effect goes
    const std::string dump =
        testing_support::readFile(stateHome + "/brakvane/output.txt");
    hash.bytes(dump.data(), dump.size());
    return hash.value;
}

std::map<std::string, std::string> readTable() {
    std::map<std::string, std::string> table;
    std::ifstream file(kTable);
    std::string name, hash;
    while (file >> name >> hash) table[name] = hash;
    return table;
}

std::string hex(uint64_t value) {
    std::ostringstream s;
    s << std::hex << value;
    return s.str();
}

}  // namespace

TEST(GoldenTest, TheChainsOutputMatchesTheTableBitForBit) {
    const Signal signal = makeSignal();
    testing_support::TempDir state;
    const bool regenerate = std::getenv("BRAKVANE_REGENERATE_GOLDEN") != nullptr &&
                            std::string(std::getenv("BRAKVANE_REGENERATE_GOLDEN")) == "1";
    std::map<std::string, std::string> table;
    if (!regenerate) {
        table = readTable();
        ASSERT_FALSE(table.empty()) << "no table at " << kTable;
    }

    std::ostringstream fresh;
    size_t count = 0;
    for (const Case& c : cases()) {
        for (int block : kBlockSizes) {
            const std::string name = c.name + "/block" + std::to_string(block);
            const std::string hash = hex(render(c, signal, block, state.path()));
            fresh << name << ' ' << hash << '\n';
            ++count;
            if (regenerate) continue;
            const auto expected = table.find(name);
            if (expected == table.end()) {
                ADD_FAILURE() << name << " is not in the table";
            } else {
                EXPECT_EQ(hash, expected->second) << name;
            }
        }
    }
    if (regenerate) {
        std::filesystem::create_directories(kTable.parent_path());
        std::ofstream(kTable) << fresh.str();
        std::printf("regenerated %s\n", kTable.c_str());
    } else {
        EXPECT_EQ(table.size(), count) << "the table has cases that are not run";
    }
}
