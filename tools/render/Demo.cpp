#include "Demo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AudioFile.h"
#include "Effect.h"
#include "Failure.h"
#include "PluginHost.h"
#include "Progress.h"
#include "Render.h"

namespace render {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kStepsPerBar = 16;  // sixteenth notes

// One row per instrument, one character per sixteenth of each of the four bars: 'X' accented,
// 'x' normal, 'o' ghost (soft), 'O' open hat, '.' rest.
struct Pattern {
    const char* bars[kDemoBars];
};
const Pattern kKick = {
    {"x.....x.x..x....", "x.....x.x..x....", "x.....x.x..x....", "x.....x.x.x...x."}};
const Pattern kSnare = {
    {"....X.......X...", "....X.......X..o", "....X.......X...", "....X.......X.oo"}};
const Pattern kHat = {
    {"xoxoxoxoxoxoxoxo", "xoxoxoxoxoxoxoOo", "xoxoxoxoxoxoxoxo", "xoxoxoxoxoxoxoO."}};

// The bass line: each note's first sixteenth, its semitone above A1 (55 Hz), its sixteenths.
struct Note {
    int step, semitone, length;
};
const Note kBass[] = {
    {0, 0, 3},   {3, 0, 2},   {6, 12, 2},  {8, 0, 2},   {10, 7, 2}, {13, 10, 3},  // bar 1: A
    {16, 0, 3},  {19, 0, 2},  {22, 12, 2}, {24, 3, 2},  {26, 5, 2}, {29, 7, 3},   // bar 2
    {32, -4, 3}, {35, -4, 2}, {38, 8, 2},  {40, -4, 2}, {42, 3, 2}, {45, 5, 3},   // bar 3: F
    {48, -2, 3}, {51, -2, 2}, {54, 10, 2}, {56, -2, 2}, {58, 5, 2}, {60, 7, 1},   // bar 4: G
    {61, 10, 1}, {62, 12, 2}};

// A small deterministic noise source.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

double velocity(char c) {
    switch (c) {
        case 'X': return 1.0;
        case 'x': return 0.8;
        case 'o': return 0.35;
        case 'O': return 0.9;
        default: return 0.0;
    }
}

struct Mix {
    std::vector<double> left, right;
    void add(int64_t at, double l, double r) {
        if (at < 0 || at >= static_cast<int64_t>(left.size())) return;
        left[at] += l;
        right[at] += r;
    }
};

void kick(Mix& mix, int64_t at, double v, int rate, Noise& noise) {
    double phase = 0.0;
    for (int64_t i = 0, n = rate / 2; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2.0 * kPi * (45.0 + 110.0 * std::exp(-t / 0.03)) / rate;
        const double s =
            std::sin(phase) * std::exp(-t / 0.28) + 0.3 * noise.next() * std::exp(-t / 0.002);
        mix.add(at + i, 0.9 * v * s, 0.9 * v * s);
    }
}

void snare(Mix& mix, int64_t at, double v, int rate, Noise& noise) {
    double previousL = 0.0, previousR = 0.0;
    for (int64_t i = 0, n = rate * 3 / 10; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double tone = 0.35 * std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t / 0.08);
        const double l = noise.next(), r = noise.next();  // a little width from two noises
        const double body = 0.5 * std::exp(-t / 0.12);
        mix.add(at + i, 0.55 * v * (tone + body * (l - previousL) * 0.5),
                0.55 * v * (tone + body * (r - previousR) * 0.5));
        previousL = l;
        previousR = r;
    }
}

void hat(Mix& mix, int64_t at, double v, bool open, int rate, Noise& noise) {
    const double decay = open ? 0.18 : 0.025;
    double a = 0.0, b = 0.0;
    for (int64_t i = 0, n = static_cast<int64_t>(rate * decay * 6); i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double x = noise.next();
        const double s = x - 2.0 * a + b;  // second difference: only the top of the spectrum
        b = a;
        a = x;
        const double e = 0.12 * v * s * std::exp(-t / decay);
        mix.add(at + i, 0.7 * e, e);  // a little to the right
    }
}

void bass(Mix& mix, int64_t at, int64_t length, double frequency, int rate) {
    const int64_t release = rate / 100;
    double low = 0.0;
    for (int64_t i = 0; i < length + release; ++i) {
        const double t = static_cast<double>(i) / rate;
        // A band-limited sawtooth: the harmonics below a quarter of the sample rate.
        double saw = 0.0;
        for (int k = 1; k <= 24 && k * frequency < rate / 4.0; ++k)
            saw += std::sin(2.0 * kPi * k * frequency * t) / k;
        const double cutoff = 200.0 + 1800.0 * std::exp(-t / 0.06);
        low += (1.0 - std::exp(-2.0 * kPi * cutoff / rate)) * (saw - low);
        const double attack = std::min(1.0, t / 0.003);
        const double end = i < length ? 1.0 : 1.0 - static_cast<double>(i - length) / release;
        const double s = 0.32 * low * attack * end * (0.7 + 0.3 * std::exp(-t / 0.15));
        mix.add(at + i, s, s);
    }
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

void makeFolder(const std::string& path) {
    std::string partial;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t slash = std::min(path.find('/', from), path.size());
        partial = path.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            throw Failure(kExitOutput,
                          partial + ": cannot create the folder: " + std::strerror(errno));
        from = slash + 1;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Failure(kExitOutput, path + ": cannot write: not a folder");
}

}  // namespace

std::vector<float> synthesiseLoop(int rate, double tempo) {
    const double stepFrames = 60.0 / tempo / 4.0 * rate;
    const int64_t frames = std::llround(kDemoBars * kStepsPerBar * stepFrames);
    Mix mix{std::vector<double>(frames, 0.0), std::vector<double>(frames, 0.0)};
    Noise noise(0x2545F491u);
    for (int bar = 0; bar < kDemoBars; ++bar)
        for (int step = 0; step < kStepsPerBar; ++step) {
            const int64_t at = std::llround((bar * kStepsPerBar + step) * stepFrames);
            if (const double v = velocity(kKick.bars[bar][step])) kick(mix, at, v, rate, noise);
            if (const double v = velocity(kSnare.bars[bar][step])) snare(mix, at, v, rate, noise);
            if (const double v = velocity(kHat.bars[bar][step]))
                hat(mix, at, v, kHat.bars[bar][step] == 'O', rate, noise);
        }
    for (const Note& note : kBass)
        bass(mix, std::llround(note.step * stepFrames), std::llround(note.length * stepFrames),
             55.0 * std::pow(2.0, note.semitone / 12.0), rate);

    // Peak at -1 dBFS.
    double peak = 1e-9;
    for (int64_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    const double gain = std::pow(10.0, -1.0 / 20.0) / peak;
    std::vector<float> interleaved(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = static_cast<float>(mix.left[i] * gain);
        interleaved[2 * i + 1] = static_cast<float>(mix.right[i] * gain);
    }
    return interleaved;
}

std::string fileSafe(const std::string& name) {
    std::string out;
    char pending = 0;  // a separator waiting for the next kept character
    for (unsigned char c : name) {
        if (std::isalnum(c) && c < 128) {
            if (pending && !out.empty()) out += pending;
            pending = 0;
            out += static_cast<char>(c);
        } else if (c == '.' || c == '-' || c == '_' || c == '+') {
            if (!out.empty()) out += static_cast<char>(c);
            pending = 0;
        } else {
            pending = std::isspace(c) && pending != '-' ? '_' : '-';
        }
    }
    while (!out.empty() && (out.back() == '.' || out.back() == '-' || out.back() == '_'))
        out.pop_back();
    if (out.size() > 48) out.resize(48);
    return out.empty() ? "program" : out;
}

void runDemo(const Options& options, Progress& progress) {
    // The names and the settings are checked on one instance before anything is written.
    const std::string pluginPath =
        options.pluginPath.empty() ? defaultPluginPath() : options.pluginPath;
    std::vector<std::string> names;
    std::vector<int32_t> programs;
    {
        auto plugin =
            openEffect(pluginPath, static_cast<float>(kDemoRate), options.block, options.settings);
        if (!options.settings.program.empty()) programs.push_back(plugin->program());
        names = plugin->programNames();
    }
    if (programs.empty())
        for (int32_t p = 0; p < static_cast<int32_t>(names.size()); ++p) programs.push_back(p);

    makeFolder(options.demoDir);
    if (!options.thumbnailDir.empty()) makeFolder(options.thumbnailDir);
    const std::string dry = joinPath(options.demoDir, "dry-loop.wav");
    {
        std::vector<float> loop = synthesiseLoop(kDemoRate, options.transport.tempo);
        SF_INFO info{};
        info.samplerate = kDemoRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // The loop itself is only rounded: the same samples whatever --no-dither says.
        OutputFile file(dry, info, false);
        file.write(loop.data(), static_cast<int64_t>(loop.size() / 2));
        file.commit();
    }
    if (!options.quiet) std::printf("%s: the dry loop\n", dry.c_str());

    const int digits = std::max<int>(
        2, static_cast<int>(std::to_string(std::max<size_t>(names.size(), 1) - 1).size()));
    for (int32_t p : programs) {
        char number[16];
        std::snprintf(number, sizeof number, "%0*d", digits, p);
        const std::string stem = std::string(number) + "-" + fileSafe(names[p]);
        RenderJob job;
        job.input = dry;
        job.output = joinPath(options.demoDir, stem + ".wav");
        job.plot = joinPath(options.demoDir, stem + ".png");
        if (!options.thumbnailDir.empty())
            job.thumbnail = joinPath(options.thumbnailDir, stem + ".png");
        job.pluginPath = pluginPath;
        job.settings = options.settings;
        job.settings.program = std::to_string(p);
        job.transport = options.transport;
        job.block = options.block;
        job.tail = options.tail.value_or(kDemoTail);
        job.rate = options.rate;
        job.dither = options.dither;
        job.progressLabel = "program " + std::string(number) + " " + names[p];
        const RenderResult r = renderFile(job, progress);
        if (!options.quiet) printSummary(job.output, r.frames, r.rate, r.seconds, r.levels);
        warnOfClipping(job.output, r.levels);
    }
}

}  // namespace render
