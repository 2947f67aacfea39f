// Blocks, sample rates and time information as only a VST 2 host hands them over: blocks beyond
// the size it announced, effSetBlockSize and effSetSampleRate while resumed, null buffers, the
// same buffers in and out, time information whose flags say nothing.
#include <cstdlib>
#include <string>
#include <vector>

#include "Vst2Scenarios.h"

namespace torture {

void blocksBeyondAnnounced(Context& c) {
    c.main = loadVst2(c);
    if (!c.main || !c.main->start(44100.0, 64, c.report)) return;
    Rig& rig = *c.main;
    for (int32_t frames : {64, 4096, 16384, 65, 64})
        if (!c.expectOk(rig.process(frames, sine(0.5f)),
                        "block of " + std::to_string(frames) + " frames, 64 announced"))
            return;
}

void blockSizeChangedResumed(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    for (int32_t frames : {512, 4096, 32, 16384, 1}) {
        rig->plugin().setBlockSize(frames);
        if (!c.expectOk(rig->run(frames == 1 ? 64 : 3, frames, sine(0.5f)),
                        "blocks of " + std::to_string(frames) + " frames after effSetBlockSize"))
            return;
    }
}

void nullBuffers(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    float* none[16] = {};
    rig->plugin().processReplacing(none, none, 0);
    if (c.ours()) rig->plugin().processReplacing(nullptr, nullptr, 0);
    c.expectOk(rig->run(4, 512, sine(0.5f)), "after 0 frames in null buffers");
}

void inPlace(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    constexpr int kBlocks = 200;  // more than a bar at 120 beats per minute
    std::vector<std::vector<float>> inPlaceOutput;
    for (int b = 0; b < kBlocks; ++b) {
        std::srand(1);  // our effect draws its slices from rand()
        if (!c.expectOk(rig->processInPlace(512, noise(0.5f, b)), "in place")) return;
        if (c.ours())
            for (int ch = 0; ch < rig->outs(); ++ch) inPlaceOutput.push_back(rig->output(ch));
    }
    if (!c.ours()) return;

    auto twin = loadVst2(c);
    if (!twin || !twin->start(44100.0, 512, c.report)) return;
    size_t k = 0;
    for (int b = 0; b < kBlocks; ++b) {
        std::srand(1);
        twin->process(512, noise(0.5f, b));
        for (int ch = 0; ch < twin->outs(); ++ch, ++k)
            if (twin->output(ch) != inPlaceOutput[k])
                return void(c.report.fail(
                    "(ours) in place differs from separate buffers in block " + std::to_string(b)));
    }
}

void sampleRateChangedResumed(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    for (double rate : {44100.0, 96000.0, 8000.0, 768000.0, 44100.0}) {
        rig->plugin().setSampleRate(float(rate));
        rig->transport.sampleRate = rate;
        if (!c.expectOk(rig->run(6, 512, noise(0.5f)),
                        "after effSetSampleRate " + str(rate) + " while resumed"))
            return;
    }
}

void timeNoFlags(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    rig->transport.automatic = false;
    VstTimeInfo& t = rig->plugin().timeInfo;
    t = VstTimeInfo{};
    c.expectOk(rig->run(10, 512, noise(0.5f)), "all fields 0, no flags");
    t.sampleRate = 44100.0;
    t.tempo = 120.0;
    t.ppqPos = 3.7;
    t.barStartPos = 0.0;
    t.flags = 0;
    c.expectOk(rig->run(10, 512, noise(0.5f)), "stale fields, no flags");
    rig->transport.automatic = true;
}

}  // namespace torture
