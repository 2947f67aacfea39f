// brakvane-ardour-compare: the two ends of the check in another host.
//
//   input LEFT.wav RIGHT.wav
//       Overwrites the two mono takes that the host recorded with the check's own test signal,
//       keeping their length and rate, as 32-bit float.
//   input-left LEFT.wav RIGHT.wav
//       The same with the left channel's signal in both.
//   compare PLUGIN LEFT.wav RIGHT.wav EXPORT.wav SKIP TOLERANCE SETTING...
//       Renders the takes through PLUGIN with our own host library and compares the result with
//       the host's stereo export sample by sample from frame SKIP on, the two lined up where their
//       sound starts (the host's alignment of the take, said when it is not ours). A SETTING is
//       "pN" (select program N), "I=V" (set parameter I to V) or "symbol=V" (the parameter of that
//       LV2 port symbol: its name in lower case, "_" for a space), applied in the order given,
//       before resume. Exit 0 when no sample differs by more than TOLERANCE, 1 when one does, 2 on
//       an error.
//   same FIRST.wav SECOND.wav SKIP [TOLERANCE]
//       Compares two of the host's stereo exports sample by sample from frame SKIP on, over the
//       frames both have. Exit 0 when no sample differs by more than TOLERANCE (default 0: every
//       sample the same), 1 when one does, 2 on an error (also when the first is silent there:
//       nothing was compared).
//   channels EXPORT.wav SKIP [TOLERANCE]
//       The same for the left and the right channel of one export.
//   values PLUGIN "KEY..." SETTING...
//       Prints the values that PLUGIN holds after the settings (as compare applies them) for each
//       KEY, an index or a symbol: "KEY=VALUE" a line.
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "VstHost.h"

namespace {

constexpr int32_t kBlock = 512;
// Silence before the signal: longer than the part of the export the check skips, so that
// whatever the host does to the start of the take (fades, declicking) meets only silence.
constexpr int64_t kLeadIn = 12000;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<float> readWav(const std::string& path, int channels, int* rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw Failure(path + ": " + sf_strerror(nullptr));
    if (info.channels != channels) {
        sf_close(file);
        throw Failure(path + ": " + std::to_string(info.channels) + " channels, expected " +
                      std::to_string(channels));
    }
    std::vector<float> samples(static_cast<size_t>(info.frames) * channels);
    const sf_count_t got = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    if (got != info.frames) throw Failure(path + ": short read");
    *rate = info.samplerate;
    return samples;
}

void writeMonoFloatWav(const std::string& path, const std::vector<float>& samples, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw Failure(path + ": " + sf_strerror(nullptr));
    const auto frames = static_cast<sf_count_t>(samples.size());
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    if (written != frames) throw Failure(path + ": short write");
}

// After the lead-in, two different mixtures per channel: a swept sine and noise, with the left
// channel's level gated in 80 ms bursts so that the envelope follower, which listens to the
// left input, rises and falls.
void testSignal(int64_t frames, int rate, std::vector<float>* left, std::vector<float>* right) {
    left->assign(frames, 0.0f);
    right->assign(frames, 0.0f);
    uint32_t noise = 12345;
    const auto nextNoise = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<double>(noise >> 8) / double(1 << 24) * 2.0 - 1.0;
    };
    double phaseL = 0.0, phaseR = 0.0;
    const double kPi = 3.14159265358979323846;
    for (int64_t i = kLeadIn; i < frames; ++i) {
        const double t = double(i - kLeadIn) / rate;
        phaseL += 2.0 * kPi * (110.0 + 1500.0 * t) / rate;
        phaseR += 2.0 * kPi * 330.0 / rate;
        const bool burst = static_cast<int64_t>(t / 0.08) % 2 == 0;
        const double gate = burst ? 1.0 : 0.15;
        (*left)[i] = static_cast<float>(gate * (0.6 * std::sin(phaseL) + 0.15 * nextNoise()));
        (*right)[i] = static_cast<float>(0.4 * std::sin(phaseR) + 0.3 * nextNoise());
    }
}

// leftInBoth: both takes get the left channel's mixture.
int input(const std::string& leftPath, const std::string& rightPath, bool leftInBoth) {
    int rate = 0, rightRate = 0;
    const std::vector<float> takeL = readWav(leftPath, 1, &rate);
    const std::vector<float> takeR = readWav(rightPath, 1, &rightRate);
    if (takeL.size() != takeR.size() || rate != rightRate)
        throw Failure("the two takes differ in length or rate");
    if (static_cast<int64_t>(takeL.size()) <= kLeadIn * 2)
        throw Failure(leftPath + ": only " + std::to_string(takeL.size()) +
                      " frames; the take is too short for the test signal");
    std::vector<float> left, right;
    testSignal(static_cast<int64_t>(takeL.size()), rate, &left, &right);
    writeMonoFloatWav(leftPath, left, rate);
    writeMonoFloatWav(rightPath, leftInBoth ? left : right, rate);
    std::printf("test signal: %zu frames at %d Hz, silent for the first %lld\n", left.size(), rate,
                static_cast<long long>(kLeadIn));
    return 0;
}

// The parameter whose name, in lower case with "_" for a space, is symbol (its LV2 port symbol).
long parameterOfSymbol(vsthost::Plugin& plugin, const std::string& symbol) {
    for (int32_t i = 0; i < plugin.numParams(); ++i) {
        std::string name = plugin.parameterName(i);
        for (char& c : name) c = c == ' ' ? '_' : static_cast<char>(std::tolower(c));
        if (name == symbol) return i;
    }
    return -1;
}

void applySetting(vsthost::Plugin& plugin, const std::string& setting) {
    char* end = nullptr;
    if (setting.size() > 1 && setting[0] == 'p') {
        const long program = std::strtol(setting.c_str() + 1, &end, 10);
        if (*end == '\0' && program >= 0 && program < plugin.numPrograms()) {
            plugin.setProgram(static_cast<int32_t>(program));
            return;
        }
    }
    const size_t equals = setting.find('=');
    if (equals != std::string::npos) {
        const std::string key = setting.substr(0, equals);
        long index = std::strtol(key.c_str(), &end, 10);
        if (*end != '\0') index = parameterOfSymbol(plugin, key);
        const bool indexOk = equals > 0 && index >= 0 && index < plugin.numParams();
        const std::string valueText = setting.substr(equals + 1);
        const float value = std::strtof(valueText.c_str(), &end);
        if (indexOk && !valueText.empty() && *end == '\0') {
            plugin.setParameter(static_cast<int32_t>(index), value);
            return;
        }
    }
    throw Failure("cannot read the setting \"" + setting + "\" (pN, INDEX=VALUE or SYMBOL=VALUE)");
}

// The takes through the plug-in as a host plays them: open, rate, block size, settings, resume,
// then the whole take from its first frame in blocks.
std::vector<float> render(const std::string& pluginPath, const std::vector<float>& left,
                          const std::vector<float>& right, int rate,
                          const std::vector<std::string>& settings) {
    std::string error;
    std::unique_ptr<vsthost::Plugin> plugin = vsthost::Plugin::load(pluginPath, &error);
    if (!plugin) throw Failure(error);
    plugin->open();
    plugin->setSampleRate(static_cast<float>(rate));
    plugin->setBlockSize(kBlock);
    for (const std::string& setting : settings) applySetting(*plugin, setting);
    plugin->resume();
    plugin->startProcess();

    const size_t frames = left.size();
    std::vector<float> out(frames * 2);
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    for (size_t at = 0; at < frames; at += kBlock) {
        const size_t n = std::min<size_t>(kBlock, frames - at);
        std::copy(left.begin() + at, left.begin() + at + n, inL.begin());
        std::copy(right.begin() + at, right.begin() + at + n, inR.begin());
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        plugin->processReplacing(ins, outs, static_cast<int32_t>(n));
        for (size_t i = 0; i < n; ++i) {
            out[(at + i) * 2] = outL[i];
            out[(at + i) * 2 + 1] = outR[i];
        }
    }
    plugin->stopProcess();
    plugin->suspend();
    return out;
}

double rms(const std::vector<float>& interleaved, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from * 2; i < to * 2; ++i) sum += double(interleaved[i]) * interleaved[i];
    return to > from ? std::sqrt(sum / double((to - from) * 2)) : 0.0;
}

// The first frame with a sample that is not 0, or the frame count when every one is.
size_t firstSound(const std::vector<float>& interleaved) {
    for (size_t i = 0; i < interleaved.size(); ++i)
        if (interleaved[i] != 0.0f) return i / 2;
    return interleaved.size() / 2;
}

int compare(const std::string& pluginPath, const std::string& leftPath,
            const std::string& rightPath, const std::string& exportPath, long skip,
            double tolerance, const std::vector<std::string>& settings) {
    int rate = 0, rightRate = 0, exportRate = 0;
    const std::vector<float> left = readWav(leftPath, 1, &rate);
    const std::vector<float> right = readWav(rightPath, 1, &rightRate);
    const std::vector<float> exported = readWav(exportPath, 2, &exportRate);
    if (left.size() != right.size() || rate != rightRate)
        throw Failure("the two takes differ in length or rate");
    if (exportRate != rate)
        throw Failure("the export runs at " + std::to_string(exportRate) + " Hz, the takes at " +
                      std::to_string(rate));
    const size_t exportFrames = exported.size() / 2;
    if (skip < 0 || std::min(exportFrames, left.size()) <=
                        static_cast<size_t>(skip) + static_cast<size_t>(kLeadIn))
        throw Failure("the export has " + std::to_string(exportFrames) +
                      " frames: nothing of the test signal to compare after skipping " +
                      std::to_string(skip));

    const std::vector<float> ours = render(pluginPath, left, right, rate, settings);
    // The settings compared here make the same sound wherever the signal falls in the host's
    // blocks (no scramble, no synchronised LFO, no smoothing left from before the signal), and the
    // signal starts after a silent lead-in, which stays silent. Where the export's sound starts is
    // the host's alignment of the take: now and then, on a loaded machine, Ardour's export starts
    // a few frames off. The comparison lines the two up by where their sound starts, says by how
    // much, and holds them to be the same sample for sample from there; more than kMaxLag frames
    // apart is a difference of its own.
    constexpr long kMaxLag = 64;
    const long lag = static_cast<long>(firstSound(exported)) - static_cast<long>(firstSound(ours));
    if (lag != 0)
        std::printf("the export's sound starts %ld frames %s than ours (the host's alignment)\n",
                    std::labs(lag), lag < 0 ? "earlier" : "later");
    if (lag < -kMaxLag || lag > kMaxLag) {
        std::printf("the export and our rendering do not line up within %ld frames\n", kMaxLag);
        return 1;
    }
    // Our frame i stands at the export's i + lag.
    const size_t frames =
        std::min<size_t>(left.size(), static_cast<size_t>(static_cast<long>(exportFrames) - lag));
    const size_t from = static_cast<size_t>(std::max(skip, -lag));
    double maxDiff = 0.0;
    size_t differing = 0, firstDiffering = frames;
    for (size_t i = from * 2; i < frames * 2; ++i) {
        const double diff = std::fabs(double(exported[i + 2 * lag]) - ours[i]);
        if (!(diff <= tolerance)) {
            ++differing;
            if (firstDiffering == frames) firstDiffering = i / 2;
        }
        if (!(diff <= maxDiff)) maxDiff = diff;
    }
    std::printf(
        "frames compared %zu (from %zu; export %zu, take %zu); rms ours %.6g, export %.6g; "
        "max |difference| %.3g; samples beyond %.3g: %zu",
        frames - from, from, exportFrames, left.size(), rms(ours, from, frames),
        rms(exported, from + lag, frames + lag), maxDiff, tolerance, differing);
    if (differing > 0) std::printf(" (first at frame %zu)", firstDiffering);
    std::printf("\n");
    if (rms(ours, static_cast<size_t>(kLeadIn), frames) < 1e-4)
        throw Failure("our rendering is silent: the settings leave nothing to compare");
    return differing == 0 ? 0 : 1;
}

// Two stereo signals sample by sample from frame skip on, over the frames both have; the first's
// name for the message when it is silent there.
int sameSamples(const std::vector<float>& first, const std::vector<float>& second,
                const std::string& firstName, long skip, double tolerance) {
    const size_t frames = std::min(first.size(), second.size()) / 2;
    if (skip < 0 || frames <= static_cast<size_t>(skip) + static_cast<size_t>(kLeadIn))
        throw Failure("nothing of the test signal to compare after skipping " +
                      std::to_string(skip));
    const size_t from = static_cast<size_t>(skip);
    size_t differing = 0, beyond = 0, firstDiffering = frames;
    double maxDiff = 0.0;
    for (size_t i = from * 2; i < frames * 2; ++i) {
        if (first[i] == second[i]) continue;
        ++differing;
        if (firstDiffering == frames) firstDiffering = i / 2;
        const double diff = std::fabs(double(first[i]) - second[i]);
        if (!(diff <= tolerance)) ++beyond;
        if (!(diff <= maxDiff)) maxDiff = diff;
    }
    std::printf(
        "frames compared %zu (from %ld; %zu and %zu); rms %.6g and %.6g; samples that "
        "differ: %zu",
        frames - from, skip, first.size() / 2, second.size() / 2, rms(first, from, frames),
        rms(second, from, frames), differing);
    if (differing > 0)
        std::printf(" (first at frame %zu, max |difference| %.3g)", firstDiffering, maxDiff);
    if (tolerance > 0.0) std::printf("; beyond %.3g: %zu", tolerance, beyond);
    std::printf("\n");
    if (rms(first, static_cast<size_t>(kLeadIn), frames) < 1e-4)
        throw Failure(firstName + " is silent: nothing to compare");
    return beyond == 0 ? 0 : 1;
}

int same(const std::string& firstPath, const std::string& secondPath, long skip, double tolerance) {
    int rate = 0, secondRate = 0;
    const std::vector<float> first = readWav(firstPath, 2, &rate);
    const std::vector<float> second = readWav(secondPath, 2, &secondRate);
    if (rate != secondRate) throw Failure("the two exports differ in rate");
    return sameSamples(first, second, firstPath, skip, tolerance);
}

// The left channel of an export against its right one, as same() compares two exports.
int channels(const std::string& exportPath, long skip, double tolerance) {
    int rate = 0;
    const std::vector<float> both = readWav(exportPath, 2, &rate);
    const size_t frames = both.size() / 2;
    if (skip < 0 || frames <= static_cast<size_t>(skip) + static_cast<size_t>(kLeadIn))
        throw Failure("nothing of the test signal to compare after skipping " +
                      std::to_string(skip));
    std::vector<float> left(frames * 2), right(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        left[2 * i] = left[2 * i + 1] = both[2 * i];
        right[2 * i] = right[2 * i + 1] = both[2 * i + 1];
    }
    return sameSamples(left, right, exportPath + " left", skip, tolerance);
}

int values(const std::string& pluginPath, const std::string& keys,
           const std::vector<std::string>& settings) {
    std::string error;
    std::unique_ptr<vsthost::Plugin> plugin = vsthost::Plugin::load(pluginPath, &error);
    if (!plugin) throw Failure(error);
    plugin->open();
    for (const std::string& setting : settings) applySetting(*plugin, setting);
    size_t at = 0;
    while ((at = keys.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = std::min(keys.find(' ', at), keys.size());
        const std::string key = keys.substr(at, end - at);
        char* rest = nullptr;
        long index = std::strtol(key.c_str(), &rest, 10);
        if (*rest != '\0') index = parameterOfSymbol(*plugin, key);
        if (index < 0 || index >= plugin->numParams()) throw Failure("no parameter " + key);
        std::printf("%s=%.9g\n", key.c_str(), plugin->getParameter(static_cast<int32_t>(index)));
        at = end;
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: brakvane-ardour-compare input|input-left LEFT.wav RIGHT.wav\n"
                 "       brakvane-ardour-compare compare PLUGIN LEFT.wav RIGHT.wav EXPORT.wav "
                 "SKIP TOLERANCE [pN | INDEX=VALUE | SYMBOL=VALUE]...\n"
                 "       brakvane-ardour-compare same FIRST.wav SECOND.wav SKIP [TOLERANCE]\n"
                 "       brakvane-ardour-compare channels EXPORT.wav SKIP [TOLERANCE]\n"
                 "       brakvane-ardour-compare values PLUGIN \"KEY...\" [pN | INDEX=VALUE | "
                 "SYMBOL=VALUE]...\n"
                 "       brakvane-ardour-compare --version\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::puts("brakvane-ardour-compare " BRAKVANE_VERSION);
        return 0;
    }
    try {
        if (args.size() == 3 && (args[0] == "input" || args[0] == "input-left"))
            return input(args[1], args[2], args[0] == "input-left");
        const bool isSame = (args.size() == 4 || args.size() == 5) && args[0] == "same";
        const bool isChannels = (args.size() == 3 || args.size() == 4) && args[0] == "channels";
        if (isSame || isChannels) {
            const size_t at = isSame ? 3 : 2;  // SKIP, then TOLERANCE if given
            char* end = nullptr;
            const long skip = std::strtol(args[at].c_str(), &end, 10);
            if (*end != '\0') return usage();
            double tolerance = 0.0;
            if (args.size() == at + 2) {
                tolerance = std::strtod(args[at + 1].c_str(), &end);
                if (*end != '\0' || !(tolerance >= 0.0)) return usage();
            }
            return isSame ? same(args[1], args[2], skip, tolerance)
                          : channels(args[1], skip, tolerance);
        }
        if (args.size() >= 3 && args[0] == "values")
            return values(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
        if (args.size() >= 7 && args[0] == "compare") {
            char* end = nullptr;
            const long skip = std::strtol(args[5].c_str(), &end, 10);
            if (*end != '\0') return usage();
            const double tolerance = std::strtod(args[6].c_str(), &end);
            if (*end != '\0' || !(tolerance >= 0.0)) return usage();
            const std::vector<std::string> settings(args.begin() + 7, args.end());
            return compare(args[1], args[2], args[3], args[4], skip, tolerance, settings);
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "brakvane-ardour-compare: %s\n", failure.what());
        return 2;
    }
    return usage();
}
