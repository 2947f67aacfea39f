/*
 * Plays a fixed signal through an effect and boils what comes back down to a fingerprint, kept as
 * one text row per run. render drives the effect block by block and hands each block to a
 * Recorder, whose finish adds the dump file and yields the Fingerprint. writeRow and readTable
 * move fingerprints to and from the table under a lock on its folder, and difference explains a
 * mismatch. The hashes depend on the order of the bytes fed to them and the rows are found by case
 * name, so changing the signal, the recording order or a name makes stored rows stale.
 */
#include "GoldenTable.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "ParameterTable.h"
#include "SteadyTransport.h"
#include "TestSupport.h"

namespace golden {

// 37 fits neither a window nor the signal evenly: its blocks straddle window borders, and after
// 2594 of them a last block of 22 frames remains.
const int kBlockSizes[4] = {1, 37, 512, 4096};

namespace {

// FNV-1a over 64 bits, the whole run's hash.
class Hash {
public:
    // The state carries over between calls, so data hashed in pieces gives the same value as in
    // one go, while the same pieces in another order do not.
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x100000001b3ull;
    }
    // Hashes bit patterns, not numeric values: 0.0 and -0.0 count as different, and so do two NaNs
    // with different payloads.
    void floats(const float* samples, int count) { bytes(samples, sizeof(float) * count); }
    uint64_t value = 0xcbf29ce484222325ull;
};

// FNV-1a over 32 bits, for the windows and the dump file.
class Hash32 {
public:
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x01000193u;
    }
    void floats(const float* samples, int count) { bytes(samples, sizeof(float) * count); }
    uint32_t value = 0x811c9dc5u;
};

// A repeatable stereo signal made with integer steps and float products only: noise and a
// square wave under bursts that swell past full scale and die away into silence, with a few
// samples no host should send (not a number, infinite, subnormal).
struct Signal {
    std::vector<float> l, r;
};

Signal makeSignal() {
    Signal s{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same noise
    // sequence on each run.
    uint32_t state = 0x2545F491u;
    float level = 0.0f;
    for (int i = 0; i < kFrames; ++i) {
        const int phase = i % 24000;
        if (phase == 0) level = 1.6f;  // a burst beyond full scale ...
        // Over 16000 frames the level falls from 1.6 to about 0.145, then drops straight to zero
        // for 8000 frames. The signal holds four such bursts.
        if (phase < 16000)
            level *= 0.99985f;  // ... that falls away ...
        else
            level = 0.0f;  // ... into digital silence, where the filter's tails die
        // The generator advances twice per frame, left first, so the channels carry different
        // noise. Swapping them would change the signal and with it the hashes.
        for (float* channel : {&s.l[i], &s.r[i]}) {
            state = state * 1664525u + 1013904223u;
            // Reading the state as signed and scaling by about 2^-31 maps it to roughly -1 to 1.
            const float noise = static_cast<float>(static_cast<int32_t>(state)) * 4.656613e-10f;
            // The integer quotient counts half periods: the left channel flips sign every 150
            // frames, the right every 233, so a mix-up of channels shows in the output.
            const float square = (i / (channel == &s.l[i] ? 150 : 233)) % 2 ? 0.3f : -0.3f;
            *channel = level * (0.6f * noise + square);
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float oddities[] = {nan,       inf,   -inf, std::numeric_limits<float>::denorm_min(),
                              -1.0e-40f, 7.0e4f};
    // The left channel gets its oddities at frames 5000 to 9885, the right in reverse order at
    // 29000 to 35155. Both stretches lie inside a burst, and as they don't overlap, one channel is
    // ordinary while the other is odd.
    for (int k = 0; k < 6; ++k) {
        s.l[5000 + 977 * k] = oddities[k];
        s.r[29000 + 1231 * k] = oddities[5 - k];
    }
    return s;
}

// Built on first use and then shared by the runs in this process; render copies from it, since
// some buffer layouts let the effect overwrite its input.
const Signal& signal() {
    static const Signal s = makeSignal();
    return s;
}

const vsthost::SteadyTransport kTransport{kRate, kTempo};

// The plain programs come first, then the special cases. This order is also the order of the
// table's rows, and a name becomes part of a row's key, so it must be unique and free of spaces.
std::vector<Case> makeCases() {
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

// The fingerprint, gathered block by block.
class Recorder {
public:
    // Rounds up so that the tail gets a window: 96000 frames make 24 windows, the last with 1792
    // frames.
    Recorder() : windows((kFrames + kWindowFrames - 1) / kWindowFrames) {}

    // A block after processing: the host's output and input arrays (each input with its one
    // sample beyond the block), the outputs as the effect was given them, and the readouts.
    void block(int at, int n, const std::vector<float> (&out)[2], const std::vector<float> (&in)[2],
               float* const* outputs, const float (&readouts)[3]) {
        for (int ch = 0; ch < 2; ++ch) {
            // Hashes the host's own arrays whatever the layout. In place, out stays zero and the
            // result shows up in in; the extra input sample catches what a shifted output writes
            // at index n.
            all.floats(out[ch].data(), n);
            all.floats(in[ch].data(), n + 1);
        }
        all.floats(readouts, 3);

        for (int i = 0; i < n; ++i) {
            const float frame[4] = {out[0][i], out[1][i], in[0][i], in[1][i]};
            // The window is chosen per frame, so a block across a border feeds both windows, and a
            // frame lands in the same window at each block size.
            windows[(at + i) / kWindowFrames].floats(frame, 4);
            for (int ch = 0; ch < 2; ++ch) {
                // Read through the pointers the effect was given, so peak and rms follow its real
                // output. With a shared output the one array counts for both channels.
                const float v = outputs[ch][i];
                if (!std::isfinite(v)) {
                    ++fingerprint.nonFinite;
                    // One NaN would spoil the sum of squares for the whole run, so such samples
                    // are only counted.
                    continue;
                }
                fingerprint.peak = std::max(fingerprint.peak, std::fabs(v));
                squares += double(v) * v;
                ++finite;
            }
        }
        // Values that belong to a block rather than a frame go to the window of its last frame. A
        // 37-frame block at 4070 ends at frame 4106, so they land in window 1 although it began in
        // window 0.
        Hash32& last = windows[(at + n - 1) / kWindowFrames];
        const float beyond[2] = {in[0][n], in[1][n]};
        last.floats(beyond, 2);
        last.floats(readouts, 3);
    }

    // Call once, after the last block: the dump's bytes extend the running hash, and the window
    // values are appended to the stored fingerprint.
    Fingerprint finish(const std::string& dump) {
        all.bytes(dump.data(), dump.size());
        Hash32 d;
        d.bytes(dump.data(), dump.size());
        fingerprint.hash = all.value;
        fingerprint.dump = d.value;
        // With no finite sample at all the mean would divide by zero, so rms stays 0.
        fingerprint.rms = finite ? static_cast<float>(std::sqrt(squares / double(finite))) : 0.0f;
        for (const Hash32& w : windows) fingerprint.windows.push_back(w.value);
        fingerprint.detailed = true;
        return fingerprint;
    }

private:
    Hash all;
    std::vector<Hash32> windows;
    Fingerprint fingerprint;
    // A double keeps small squares from being lost in a sum over up to 192000 samples.
    double squares = 0.0;
    int64_t finite = 0;
};

std::string tablePath() { return BRAKVANE_GOLDEN_TABLE; }
// Expects a path with a slash in it; the part before the last one is the folder.
std::string tableFolder() {
    const std::string path = tablePath();
    return path.substr(0, path.rfind('/'));
}

// Holds a lock on the table's folder: shared while reading, exclusive while rewriting, so that
// runs in parallel processes never see a half-written table.
class TableLock {
public:
    // flock waits until the lock is free. It binds to this one open of the folder, so a second
    // TableLock in the same process conflicts with an exclusive one just as another process would.
    explicit TableLock(bool exclusive) : fd(open(tableFolder().c_str(), O_RDONLY | O_DIRECTORY)) {
        if (fd >= 0) flock(fd, exclusive ? LOCK_EX : LOCK_SH);
    }
    ~TableLock() {
        if (fd >= 0) close(fd);  // releases the lock
    }
    // A copy would close the same descriptor twice and drop the lock early.
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    int fd;
};

// The leading '#' makes readUnlocked skip this line when the table is read back.
const char* const kHeader =
    "# run  hash-of-everything  peak=largest-finite-output  rms=of-finite-output"
    "  nonfinite=output-samples  dump=file-hash  windows=hash-per-4096-frames\n";

std::string hex32(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Nine significant digits are enough to bring a float back exactly through strtof. Spaces separate
// the columns and commas the windows, which parseRow relies on.
std::string formatRow(const std::string& name, const Fingerprint& f) {
    std::ostringstream row;
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " peak=%.9g rms=%.9g nonfinite=%lld", f.peak, f.rms,
                  static_cast<long long>(f.nonFinite));
    row << name << ' ' << hex(f.hash) << numbers << " dump=" << hex32(f.dump) << " windows=";
    for (size_t w = 0; w < f.windows.size(); ++w) row << (w ? "," : "") << hex32(f.windows[w]);
    return row.str();
}

// Takes a bare name and hash as a valid row and returns false only when one of those two is
// absent. The other columns may come in any order.
bool parseRow(const std::string& line, std::string* name, Fingerprint* f) {
    std::istringstream in(line);
    std::string hash;
    if (!(in >> *name >> hash)) return false;
    *f = Fingerprint{};
    f->hash = std::strtoull(hash.c_str(), nullptr, 16);
    std::string column;
    int found = 0;
    while (in >> column) {
        const size_t eq = column.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = column.substr(0, eq), value = column.substr(eq + 1);
        ++found;
        if (key == "peak")
            f->peak = std::strtof(value.c_str(), nullptr);
        else if (key == "rms")
            f->rms = std::strtof(value.c_str(), nullptr);
        else if (key == "nonfinite")
            f->nonFinite = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "dump")
            f->dump = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
        else if (key == "windows") {
            std::istringstream list(value);
            std::string w;
            while (std::getline(list, w, ','))
                f->windows.push_back(static_cast<uint32_t>(std::strtoul(w.c_str(), nullptr, 16)));
        } else {
            // An unknown column takes back its count, so it can't stand in for a missing known
            // one.
            --found;
        }
    }
    f->detailed = found == 5;
    return true;
}

// The caller must hold a TableLock. writeRow uses this instead of readTable, whose own shared lock
// would wait forever for the exclusive one already held. A missing file gives an empty table, and
// of two rows with one name the later wins.
std::map<std::string, Fingerprint> readUnlocked() {
    std::map<std::string, Fingerprint> table;
    std::ifstream file(tablePath());
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::string name;
        Fingerprint f;
        if (parseRow(line, &name, &f)) table[name] = f;
    }
    return table;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string signedText(double change) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.3g", change);
    return text;
}

}  // namespace

const std::vector<Case>& cases() {
    // Runs keep pointers to these elements, so the vector must stay alive and unchanged; a static
    // const one does.
    static const std::vector<Case> all = makeCases();
    return all;
}

// For example "program0/block37", while testName gives "program0_block37", as GoogleTest allows no
// slash there.
std::string Run::name() const { return c->name + "/block" + std::to_string(block); }

std::vector<Run> runs() {
    std::vector<Run> all;
    for (const Case& c : cases())
        for (int block : kBlockSizes) all.push_back({&c, block});
    return all;
}

std::string testName(const Run& run) { return run.c->name + "_block" + std::to_string(run.block); }

void PrintTo(const Run& run, std::ostream* out) { *out << run.name(); }

// Opens the effect, sets rate, block size, program and settings, and only then resumes it. If load
// yields nothing, the result is a default Fingerprint with hash 0 and no details.
Fingerprint render(const Run& run, const std::string& stateHome,
                   const std::function<std::unique_ptr<Effect>()>& load) {
    const Case& c = run.c[0];
    const int block = run.block;
    std::srand(1);  // the scramble draws its slices with rand()
    std::unique_ptr<Effect> host = load();
    if (!host) return {};
    AEffect* e = host->effect();
    // Filled in before the effect opens, so a request for the time during setup finds a valid
    // transport.
    host->time() = kTransport.at(0);
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    e->dispatcher(e, effSetBlockSize, 0, block, nullptr, 0.0f);
    e->dispatcher(e, effSetProgram, 0, c.program, nullptr, 0.0f);
    for (const Setting& s : c.settings) e->setParameter(e, s.index, s.value);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.0f);

    const Signal& sig = signal();
    Recorder recorder;
    std::vector<float> in[2], out[2];
    for (int at = 0; at < kFrames; at += block) {
        const int n = std::min(block, kFrames - at);
        // Refilled for each block, because the last one may have written over its inputs.
        in[0].assign(sig.l.begin() + at, sig.l.begin() + at + n);
        in[1].assign(sig.r.begin() + at, sig.r.begin() + at + n);
        in[0].push_back(0.25f);  // one sample beyond the block, for the shifted outputs
        in[1].push_back(-0.25f);
        out[0].assign(n, 0.0f);
        out[1].assign(n, 0.0f);
        // Taken after the push_back calls, which may move the vectors' storage.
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
        host->time() = kTransport.at(at);
        e->processReplacing(e, inputs, outputs, n);
        // Read after each block, so the readouts' course over time is part of the fingerprint, not
        // just their final state.
        const float readouts[3] = {e->getParameter(e, kEnvelopeOut), e->getParameter(e, kVuLeft),
                                   e->getParameter(e, kVuRight)};
        recorder.block(at, n, out, in, outputs, readouts);
    }
    e->setParameter(e, kSync, e->getParameter(e, kSync));  // writes the dump file
    e->dispatcher(e, effStopProcess, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    host->close();  // the effect's writer finishes the file before the effect goes
    return recorder.finish(testing_support::readFile(stateHome + "/brakvane/output.txt"));
}

std::map<std::string, Fingerprint> readTable() {
    TableLock lock(false);
    return readUnlocked();
}

// The exclusive lock spans both reading and rewriting; otherwise two processes could read the same
// old table and the later write would lose the other's row.
void writeRow(const std::string& name, const Fingerprint& fingerprint) {
    TableLock lock(true);
    std::map<std::string, Fingerprint> table = readUnlocked();
    table[name] = fingerprint;
    // Truncates only once the old rows are in memory. Being declared after lock, file is flushed
    // and closed before the lock is released.
    std::ofstream file(tablePath(), std::ios::trunc);
    file << kHeader;
    // Walking runs() fixes the row order and drops rows whose case or block size no longer exists.
    for (const Run& run : runs()) {
        const auto row = table.find(run.name());
        if (row != table.end()) file << formatRow(row->first, row->second) << '\n';
    }
}

bool regenerating() {
    const char* value = std::getenv("BRAKVANE_REGENERATE_GOLDEN");
    return value && std::string(value) == "1";
}

// The full hash alone decides equality; the other columns serve to describe a mismatch.
std::string difference(const Fingerprint& expected, const Fingerprint& actual) {
    if (expected.hash == actual.hash) return "";
    std::ostringstream what;
    what << "hash " << hex(actual.hash) << ", the table holds " << hex(expected.hash);
    if (!expected.detailed) return what.str() + " (the row has no fingerprint to compare)";

    // The window count stands for "none found yet", since no valid index reaches it.
    size_t first = expected.windows.size(), differing = 0;
    const size_t count = std::min(expected.windows.size(), actual.windows.size());
    for (size_t w = 0; w < count; ++w) {
        if (expected.windows[w] == actual.windows[w]) continue;
        if (first == expected.windows.size()) first = w;
        ++differing;
    }
    if (first < count) {
        const long from = long(first) * kWindowFrames;
        // Caps the range at the signal's end: window 23 reads as frames 94208..95999, not 98303.
        const long to = std::min<long>(from + kWindowFrames, kFrames) - 1;
        what << "\n  first difference in frames " << from << ".." << to << " (window " << first
             << "; " << differing << " of " << count << " windows differ)";
    } else {
        // The blocks can match while the dump file still moves the full hash; the last line of the
        // report tells.
        what << "\n  every window of frames, readouts included, is the same";
    }
    what << "\n  peak " << number(expected.peak) << " -> " << number(actual.peak) << " ("
         << signedText(double(actual.peak) - expected.peak) << ")";
    what << "\n  rms " << number(expected.rms) << " -> " << number(actual.rms) << " ("
         << signedText(double(actual.rms) - expected.rms) << ")";
    what << "\n  output samples not finite " << expected.nonFinite << " -> " << actual.nonFinite;
    what << "\n  dump file " << (expected.dump == actual.dump ? "the same" : "differs");
    return what.str();
}

std::string hex(uint64_t value) {
    // Room for 16 digits and the terminator. Leading zeros are not written, which strtoull reads
    // back just the same.
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace golden
