// Blocks of unusual sizes and buffers, unusual sample rates and time information, and input
// that no microphone gives.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Scenarios.h"

namespace torture {

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// All sizes stay within the 16384 frames announced at the start. Three rounds make the empty block
// come both first and straight after the largest one.
void blockSizes(Context& c) {
    c.main = Rig::load(c.info, c.report);
    if (!c.main) return;
    Rig& rig = *c.main;
    rig.start(44100.0f, 16384);
    for (int round = 0; round < 3; ++round)
        for (int32_t frames : {0, 1, 3, 4095, 16384}) {
            // The counter only grows, so the check compares it with its value just before this
            // block: exactly one request is expected, even with no frames to play.
            const int before = rig.plugin().timeInfoRequests;
            if (!c.expectOk(rig.process(frames, noise(0.5f, frames)),
                            "block of " + std::to_string(frames) + " frames"))
                return;
            if (c.ours() && frames == 0)
                c.report.expect(rig.plugin().timeInfoRequests == before + 1,
                                "(ours) a block of 0 frames did not ask for the time information");
        }
}

// Only 64 frames are announced, yet blocks of up to 16384 follow. The 65 is the smallest excess,
// and the closing 64 shows that an ordinary block still works after the large ones.
void blocksBeyondAnnounced(Context& c) {
    c.main = Rig::load(c.info, c.report);
    if (!c.main) return;
    Rig& rig = *c.main;
    rig.start(44100.0f, 64);
    for (int32_t frames : {64, 4096, 16384, 65, 64})
        if (!c.expectOk(rig.process(frames, sine(0.5f)),
                        "block of " + std::to_string(frames) + " frames, 64 announced"))
            return;
}

void blockSizeChangedResumed(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    for (int32_t frames : {512, 4096, 32, 16384, 1}) {
        rig->plugin().setBlockSize(frames);
        // Blocks of a single frame get 64 runs, since 3 of them would be only 3 frames; 3 blocks
        // of 512 are already 1536.
        if (!c.expectOk(rig->run(frames == 1 ? 64 : 3, frames, sine(0.5f)),
                        "blocks of " + std::to_string(frames) + " frames after effSetBlockSize"))
            return;
    }
}

void nullBuffers(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    // Sixteen null channel pointers serve as both inputs and outputs. With 0 frames there is
    // nothing to read or write, so none may be followed. Null arrays of channels are tried only on
    // our own effect.
    float* none[16] = {};
    rig->plugin().processReplacing(none, none, 0);
    if (c.ours()) rig->plugin().processReplacing(nullptr, nullptr, 0);
    c.expectOk(rig->run(4, 512, sine(0.5f)), "after 0 frames in null buffers");
}

void inPlace(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    constexpr int kBlocks = 200;  // more than a bar at 120 beats per minute
    std::vector<std::vector<float>> inPlaceOutput;
    for (int b = 0; b < kBlocks; ++b) {
        // Seeded anew for each block, so that the second pass below, which does the same, draws
        // the same numbers. 200 blocks are 102400 frames, at 44100 Hz about 2.3 s against 2 s for
        // a bar of four beats.
        std::srand(1);  // our effect draws its slices from rand()
        if (!c.expectOk(rig->process(512, noise(0.5f, b), true), "in place")) return;
        if (c.ours())
            for (int ch = 0; ch < rig->outs(); ++ch) inPlaceOutput.push_back(rig->output(ch));
    }
    if (!c.ours()) return;

    // A second instance, so that nothing the first pass left in the effect's state reaches the
    // comparison.
    auto twin = Rig::load(c.info, c.report);
    if (!twin) return;
    twin->start();
    size_t k = 0;
    for (int b = 0; b < kBlocks; ++b) {
        std::srand(1);
        twin->process(512, noise(0.5f, b));
        // The outputs were stored block by block and by channel within each, so k runs through
        // them in that order. The comparison is exact, without tolerance.
        for (int ch = 0; ch < twin->outs(); ++ch, ++k)
            if (twin->output(ch) != inPlaceOutput[k])
                return void(c.report.fail(
                    "(ours) in place differs from separate buffers in block " + std::to_string(b)));
    }
}

void sampleRates(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    for (double rate : {1.0, 8000.0, 44100.0, 192000.0, 768000.0, 0.0, -44100.0}) {
        rig->suspend();
        rig->plugin().setSampleRate(float(rate));
        // The transport's rate follows the plug-in's, or the time information would contradict
        // what was set.
        rig->transport.sampleRate = rate;
        rig->resume();
        // Below 8000 Hz, which includes 0 and the negative rate, the blocks are still played for
        // every plug-in, but only our own effect is judged by the result.
        const bool required = rate >= 8000.0 || c.ours();
        const Block block = rig->run(8, 512, noise(0.5f));
        if (required)
            c.expectOk(block, std::string(c.ours() && rate < 8000.0 ? "(ours) " : "") + "at " +
                                  str(rate) + " Hz");
    }
}

void sampleRateChangedResumed(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    // Unlike sampleRates, there is no suspend and resume around the change, so buffers sized for
    // the old rate are in use when the new one arrives. Going from 8000 to 768000 Hz is a factor
    // of 96.
    for (double rate : {44100.0, 96000.0, 8000.0, 768000.0, 44100.0}) {
        rig->plugin().setSampleRate(float(rate));
        rig->transport.sampleRate = rate;
        if (!c.expectOk(rig->run(6, 512, noise(0.5f)),
                        "after effSetSampleRate " + str(rate) + " while resumed"))
            return;
    }
}

void timeNull(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    rig->plugin().timeInfoAvailable = false;
    const int before = rig->plugin().timeInfoRequests;
    // The host counts requests even while it has nothing to give, so 10 blocks must add 10.
    c.expectOk(rig->run(10, 512, noise(0.5f)), "without time information");
    if (c.ours())
        c.report.expect(rig->plugin().timeInfoRequests == before + 10,
                        "(ours) did not ask for the time information at every block");
    rig->plugin().timeInfoAvailable = true;
}

void tempoOdd(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    for (double tempo : {0.0, 1.0, 999.0, double(kNaN), -120.0}) {
        rig->transport.tempo = tempo;
        // Each tempo starts from the same position, wherever the run before it ended.
        rig->transport.ppq = 0.0;
        // 0, 1 and 999 are required of every plug-in; NaN and -120 only of ours. A bar of four
        // beats lasts 240 s at tempo 1 and about 0.24 s at 999.
        const bool required = std::isfinite(tempo) && tempo >= 0.0;
        // 10 s each: longer than any bar buffer an effect is likely to keep.
        const Block block = rig->run(862, 512, noise(0.5f));
        if (required || c.ours())
            c.expectOk(block, std::string(required ? "" : "(ours) ") + "at tempo " + str(tempo));
    }
    rig->transport.tempo = 120.0;
    rig->transport.ppq = 0.0;
}

void positionJumps(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    struct Jump {
        const char* what;
        std::vector<double> ppq;  // one position per block; the bar starts at multiples of 4
    };
    const std::vector<Jump> jumps = {
        {"jumping backwards", {16, 8, 12, 0, 4, 2, 1.5, 0.25, 30, 3, 2.9, 0}},
        {"looping over a bar", {0, 1, 2, 3, 3.9, 0, 1, 2, 3, 3.9, 0, 1, 2, 3, 3.9, 0}},
        {"negative", {-8, -7.5, -6, -4.1, -4, -2, -0.5, -0.01, 0, 0.5}},
        {"at 1e9 quarter notes", {1e9, 1e9 + 0.1, 1e9 + 3.99, 1e9 + 4, 1e9 + 4.1}},
        {"at 1e300 quarter notes", {1e300, 0, 1e300}},
    };
    // The time information is written by hand below, so the rig's automatic transport is off until
    // the end.
    rig->transport.automatic = false;
    for (const Jump& jump : jumps) {
        for (double ppq : jump.ppq) {
            VstTimeInfo& t = rig->plugin().timeInfo;
            t.sampleRate = 44100.0;
            t.tempo = 120.0;
            t.ppqPos = ppq;
            // floor and not truncation, so the bar starts at or before the position when that is
            // negative too: -4.1 gives -8, where truncation would give -4. Likewise 2.9 gives 0
            // and 30 gives 28.
            t.barStartPos = std::floor(ppq / 4.0) * 4.0;
            t.cycleStartPos = 0.0;
            t.cycleEndPos = 4.0;
            t.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                      kVstTimeSigValid | kVstCyclePosValid | kVstTransportChanged;
            // A failure ends this sequence of positions only; the next one is still tried.
            if (!c.expectOk(rig->process(512, noise(0.5f)),
                            std::string("position ") + jump.what + " (" + str(ppq) + ")"))
                break;
        }
    }
    rig->transport.automatic = true;
}

void transportStopped(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    // Stopped within a bar, not at its start, so the effect cannot count on a bar line when it
    // plays again.
    rig->transport.ppq = 2.75;
    rig->transport.playing = false;
    if (!c.expectOk(rig->run(30, 512, noise(0.5f)), "transport stopped")) return;
    rig->transport.playing = true;
    c.expectOk(rig->run(30, 512, noise(0.5f)), "transport started again");
}

void timeNoFlags(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    rig->transport.automatic = false;
    // A reference to the plug-in's own time information, so the fields set between the two runs
    // take effect in the second. Their values are plausible there, but with flags 0 none is marked
    // valid.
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

namespace {

// Input that is normal but for the values given: at one sample, in one channel, or throughout;
// in every program (at most 16), since each may route the signal through other stages.
void disturb(Context& c, const std::vector<float>& values, bool outputMustBeFinite) {
    Rig* rig = c.rig();
    if (!rig) return;
    // A plug-in without programs still gets one pass, and setProgram is then skipped; one with 40
    // gets 16.
    const int32_t programs = std::max(1, std::min(16, rig->plugin().numPrograms()));
    for (int32_t program = 0; program < programs; ++program) {
        for (float v : values) {
            if (rig->plugin().numPrograms() > 0) rig->plugin().setProgram(program);
            const std::string what = "program " + std::to_string(program) + ", input " + str(v);
            const Signal normal = sine(0.25f);
            const std::vector<std::pair<const char*, Signal>> shapes = {
                {" at one sample",
                 [=](int ch, int64_t n) { return n % 512 == 100 ? v : normal(ch, n); }},
                {" in the left channel",
                 [=](int ch, int64_t n) { return ch == 0 ? v : normal(ch, n); }},
                {" throughout", [=](int, int64_t) { return v; }},
            };
            for (const auto& shape : shapes) {
                for (int b = 0; b < 4; ++b) {
                    const Block block = rig->process(512, shape.second);
                    // Output that was not written is a failure for every plug-in; output that is
                    // not finite is one only where the caller demands it.
                    if (!block.written)
                        c.report.fail(what + shape.first + ": " + block.problem());
                    else if (outputMustBeFinite && !block.finite)
                        c.report.fail("(ours) " + what + shape.first + ": output not finite");
                }
                // Checked after each shape, so that a value stuck in a filter or delay is blamed
                // on the input that put it there.
                expectRecovery(c, *rig, what + shape.first);
            }
        }
    }
}

}  // namespace

void inputNaN(Context& c) { disturb(c, {kNaN, -kNaN}, false); }
void inputInfinite(Context& c) { disturb(c, {kInf, -kInf}, false); }
// Finite input, so finite output can be asked of our effect, though squaring 1e30 already
// overflows a float.
void inputHuge(Context& c) { disturb(c, {1e30f, -1e30f}, c.ours()); }

void inputSubnormal(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    // The smallest normal float is about 1.2e-38, so these values all lie below it. One signal
    // alternates in sign; the other is constant.
    const Signal tiny = [](int ch, int64_t n) {
        const float v = ch == 0 ? 1e-40f : std::numeric_limits<float>::denorm_min();
        return n % 2 ? v : -v;
    };
    for (const Signal& signal : {tiny, constant(1e-39f)}) {
        for (int b = 0; b < 40; ++b) {
            const Block block = rig->process(512, signal);
            if (!c.expectOk(block, "subnormal input")) return;
            // Flush-to-zero and denormals-are-zero are the host's to choose: a plug-in that
            // sets them for its block must put back what it found.
            if (!block.controlWordKept)
                return void(
                    c.report.fail("processReplacing left the host's floating-point mode "
                                  "changed"));
        }
    }
}

void inputSquare(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    for (int64_t period : {441, 4}) {
        const std::string what = "full-scale square, period " + std::to_string(period);
        for (int b = 0; b < 100; ++b) {
            const Block block = rig->process(512, square(1.0f, period));
            if (!c.expectOk(block, what)) return;
            // Filters may overshoot a square wave, so the limit is 8 times full scale, about 18 dB
            // above it.
            if (c.ours() && block.peak > 8.0f)
                return void(c.report.fail("(ours) " + what + ": peak " + str(block.peak)));
        }
    }
}

void silenceAfterLoud(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    if (!c.expectOk(rig->run(43, 512, noise(1.0f)), "full-scale noise")) return;
    float peak = 0.0f;
    for (int b = 0; b < 345; ++b) {  // 4 s
        const Block block = rig->process(512, constant(0.0f));
        if (!c.expectOk(block, "silence after loud input")) return;
        // Overwritten by each block, so only the last one counts: a tail may ring on for 4 s but
        // must then be below 1e-3, which is -60 dB.
        peak = block.peak;
    }
    c.report.expect(peak < 1e-3f, "silence after loud input still at " + str(peak) + " after 4 s");
}

}  // namespace torture
