#include "Renders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "SteadyTransport.h"
#include "Vst3Plugin.h"
#include "VstHost.h"

namespace winrender {

const int kComparedPrograms[8] = {3, 5, 6, 7, 8, 9, 11, 13};

namespace {

constexpr double kSampleRate = 44100.0;
constexpr double kTempo = 120.0;
constexpr int kFrames = 110250;  // 2.5 s: more than one bar at this tempo
// Uneven block sizes, so that block starts fall anywhere in the signal.
constexpr int kBlocks[] = {512, 128, 1024, 37, 300};
constexpr int kLargestBlock = 1024;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Noise bursts that decay, over a square wave: level changes for the envelope follower and
// content across the spectrum for the filter. Made of integer steps and float products only
// (no C library maths), so both platforms produce the same samples.
std::vector<float> makeInput(uint32_t seed, int squarePeriod) {
    std::vector<float> samples(kFrames);
    uint32_t state = seed;
    float burst = 0.0f;
    for (int i = 0; i < kFrames; ++i) {
        if (i % 11025 == 0) burst = 0.9f;
        burst *= 0.9997f;
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f;
        const float square = (i / squarePeriod) % 2 ? 0.25f : -0.25f;
        samples[i] = noise * burst + square;
    }
    return samples;
}

const vsthost::SteadyTransport kTransport{kSampleRate, kTempo};

// The input through the plug-in block by block: block(at, in, out, frames) plays the frames from
// at, with the transport's time there.
template <typename Block>
void play(Block block, std::vector<float>* outL, std::vector<float>* outR) {
    std::vector<float> inL = makeInput(0x1234567u, 200), inR = makeInput(0x7654321u, 333);
    outL->assign(kFrames, 0.0f);
    outR->assign(kFrames, 0.0f);
    std::srand(1);  // the scramble draws its slices from rand()
    int next = 0;
    for (int at = 0; at < kFrames; next = (next + 1) % std::size(kBlocks)) {
        const int n = std::min(kBlocks[next], kFrames - at);
        float* in[2] = {&inL[at], &inR[at]};
        float* out[2] = {&(*outL)[at], &(*outR)[at]};
        block(at, in, out, n);
        at += n;
    }
}

bool renderVst2(const std::string& path, int program, std::vector<float>* outL,
                std::vector<float>* outR, std::string* error) {
    std::unique_ptr<vsthost::Plugin> plugin = vsthost::Plugin::load(path, error);
    if (!plugin) return false;
    plugin->timeInfo = kTransport.at(0);
    plugin->open();
    plugin->setSampleRate(static_cast<float>(kSampleRate));
    plugin->setBlockSize(kLargestBlock);
    plugin->setProgram(program);
    plugin->resume();
    plugin->startProcess();
    play(
        [&](int at, float** in, float** out, int frames) {
            plugin->timeInfo = kTransport.at(at);
            plugin->processReplacing(in, out, frames);
        },
        outL, outR);
    plugin->stopProcess();
    plugin->suspend();
    return true;
}

// As a VST 3 host plays: set up and started, then the program through its parameter in a call of
// its own, and the transport as each block's process context.
bool renderVst3(const std::string& path, int program, std::vector<float>* outL,
                std::vector<float>* outR, std::string* error) {
    std::unique_ptr<vst3host::Plugin> plugin = vst3host::Plugin::load(path, error);
    if (!plugin) return false;
    if (!plugin->prepare(kSampleRate, kLargestBlock, error) || !plugin->start(error)) return false;
    if (!plugin->setProgram(program)) {
        if (error) *error = path + ": no program " + std::to_string(program);
        return false;
    }
    plugin->flush();
    play(
        [&](int at, float** in, float** out, int frames) {
            const VstTimeInfo time = kTransport.at(at);
            plugin->setTransport(&time);
            plugin->process(in, out, frames);
        },
        outL, outR);
    plugin->stop();
    return true;
}

}  // namespace

std::string renderFileName(int program) {
    char name[32];
    std::snprintf(name, sizeof name, "program-%02d.f32", program);
    return name;
}

bool renderProgram(const std::string& pluginPath, int program, const std::string& file, float* peak,
                   std::string* error) {
    std::vector<float> outL, outR;
    const bool rendered = vst3host::isVst3Path(pluginPath)
                              ? renderVst3(pluginPath, program, &outL, &outR, error)
                              : renderVst2(pluginPath, program, &outL, &outR, error);
    if (!rendered) return false;

    std::vector<float> interleaved(2 * kFrames);
    float largest = 0.0f;
    for (int i = 0; i < kFrames; ++i) {
        interleaved[2 * i] = outL[i];
        interleaved[2 * i + 1] = outR[i];
        for (float s : {outL[i], outR[i]})
            largest =
                std::isfinite(s) && std::isfinite(largest) ? std::max(largest, std::fabs(s)) : kNaN;
    }
    if (peak) *peak = largest;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        if (error) *error = file + ": cannot write";
        return false;
    }
    const bool written =
        std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), f) == interleaved.size();
    if (std::fclose(f) != 0 || !written) {
        if (error) *error = file + ": write failed";
        return false;
    }
    return true;
}

}  // namespace winrender
