// The golden table of the whole chain: the cases (every program and settings that reach each
// stage's corners, in several block sizes and buffer layouts), the signal they play, how a case
// is run on an effect, and the table's rows. The effect is reached through its AEffect, so the
// same run serves the plug-in binary and an effect constructed in the test's own process.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aeffectx.h"

namespace golden {

constexpr double kRate = 44100.0;
constexpr double kTempo = 120.0;
constexpr int kFrames = 96000;  // more than a bar of 88200 frames, so recorded slices come back
constexpr int kWindowFrames = 4096;
extern const int kBlockSizes[4];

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

const std::vector<Case>& cases();

// One row of the table: a case in one block size.
struct Run {
    const Case* c;
    int block;
    std::string name() const;  // the table's key, "case/blockN"
};
std::vector<Run> runs();
// The run's name as a test's name may hold it.
std::string testName(const Run& run);
void PrintTo(const Run& run, std::ostream* out);

// What a run leaves the host with, summed up so that a difference says where and how much.
struct Fingerprint {
    uint64_t hash = 0;      // everything below, bit for bit: the table's first column, always kept
    float peak = 0.0f;      // the largest finite output magnitude
    float rms = 0.0f;       // over the finite output samples of both channels
    int64_t nonFinite = 0;  // output samples that are not finite
    // Per window of kWindowFrames frames: the outputs and inputs of its frames, and the readouts
    // and the sample beyond each block whose last frame lies in the window.
    std::vector<uint32_t> windows;
    uint32_t dump = 0;      // the dump file written at the end
    bool detailed = false;  // false for a row that holds the hash alone
};

// What a run needs of the host side: the effect, the time information the host hands out, and
// how the effect is closed (after which its dump writer has finished).
class Effect {
public:
    virtual ~Effect() = default;
    virtual AEffect* effect() = 0;
    virtual VstTimeInfo& time() = 0;
    virtual void close() = 0;
};

// Plays the signal through the case in blocks of the run's size, as a host does: program,
// settings, resume, the blocks with a playing transport, a kSync change that writes the dump
// file, stop, close. load makes the effect with its state (and dump file) under stateHome.
Fingerprint render(const Run& run, const std::string& stateHome,
                   const std::function<std::unique_ptr<Effect>()>& load);

// The table as committed beside the tests; rows by name.
std::map<std::string, Fingerprint> readTable();
// Puts the run's row into the table, keeping the other rows; rows stand in the order of runs().
// Safe while other processes do the same.
void writeRow(const std::string& name, const Fingerprint& fingerprint);
bool regenerating();  // BRAKVANE_REGENERATE_GOLDEN=1

// Empty when the two are the same; otherwise where and how much the run moved from the table.
std::string difference(const Fingerprint& expected, const Fingerprint& actual);
std::string hex(uint64_t value);

}  // namespace golden
