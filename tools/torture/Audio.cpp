// Blocks of unusual sizes, unusual sample rates and transports, and input that no microphone
// gives, in every format.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Scenarios.h"

namespace torture {

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

}  // namespace

void blockSizes(Context& c) {
    c.main = c.load();
    if (!c.main || !c.main->start(44100.0, 16384, c.report)) return;
    Rig& rig = *c.main;
    for (int round = 0; round < 3; ++round)
        for (int32_t frames : {0, 1, 3, 4095, 16384}) {
            const std::optional<int> before = rig.timeRequests();
            if (!c.expectOk(rig.process(frames, noise(0.5f, frames)),
                            "block of " + std::to_string(frames) + " frames"))
                return;
            if (c.ours() && frames == 0 && before)
                c.report.expect(*rig.timeRequests() == *before + 1,
                                "(ours) a block of 0 frames did not ask for the time information");
        }
}

void sampleRates(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    for (double rate : {1.0, 8000.0, 11025.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0,
                        768000.0, 0.0, -44100.0}) {
        // A rate the format does not let a host give goes to ours alone, which may refuse it.
        const bool allowed = rig->allowsRate(rate);
        if (!allowed && !c.ours()) continue;
        if (rig->active()) rig->deactivate();  // not after a refusal
        // Another plug-in may refuse a rate where its format lets it; ours takes any it may be
        // given.
        Report refusal;
        if (!rig->prepare(rate, 512, c.ours() && allowed ? c.report : refusal)) continue;
        rig->activate();
        const bool required = rate >= 8000.0 || c.ours();
        const Block block = rig->run(std::max(8, int(rate / 512)), 512, noise(0.5f));
        if (required)
            c.expectOk(block, std::string(c.ours() && rate < 8000.0 ? "(ours) " : "") + "at " +
                                  str(rate) + " Hz");
    }
}

void timeNull(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    rig->transport.known = false;
    const std::optional<int> before = rig->timeRequests();
    c.expectOk(rig->run(10, 512, noise(0.5f)), "without time information");
    if (c.ours() && before)
        c.report.expect(*rig->timeRequests() == *before + 10,
                        "(ours) did not ask for the time information at every block");
    rig->transport.known = true;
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
    // Every block says that the transport changed, inside a loop over the first bar.
    Transport& t = rig->transport;
    t.changed = true;
    t.loopStart = 0.0;
    t.loopEnd = 4.0;
    for (const Jump& jump : jumps) {
        for (double ppq : jump.ppq) {
            t.ppq = ppq;
            if (!c.expectOk(rig->process(512, noise(0.5f)),
                            std::string("position ") + jump.what + " (" + str(ppq) + ")"))
                break;
        }
    }
    t.changed = false;
    t.loopStart = t.loopEnd = 0.0;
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

namespace {

// Input that is normal but for the values given: at one sample, in one channel, or throughout;
// in every program (at most 16), since each may route the signal through other stages.
void disturb(Context& c, const std::vector<float>& values, bool outputMustBeFinite) {
    Rig* rig = c.rig();
    if (!rig) return;
    const int32_t programs = std::max(1, std::min(16, rig->programCount()));
    for (int32_t program = 0; program < programs; ++program) {
        for (float v : values) {
            if (rig->programCount() > 0) rig->setProgram(program);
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
                    if (!block.written)
                        c.report.fail(what + shape.first + ": " + block.problem());
                    else if (outputMustBeFinite && !block.finite)
                        c.report.fail("(ours) " + what + shape.first + ": output not finite");
                }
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
                return void(c.report.fail(std::string(rig->processCall()) +
                                          " left the host's floating-point mode changed"));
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
