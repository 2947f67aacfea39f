// The portable pair against the SSE2 pair on the chain's stage functions: where SSE2 is, the
// effect runs the SSE2 pair, and processors without it run the portable one, so both must give
// the same bits for every input, the ones no host should send included. Each stage runs over
// the same inputs with each pair, and the two traces of bit patterns must be the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FloatMode.h"
#include "MyVstChain.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)

namespace {

using Limits = std::numeric_limits<double>;
using FloatLimits = std::numeric_limits<float>;

// Doubles of every kind the stages meet: both signs of zero, float and double subnormals, the
// ends of the float range, the crusher's saturation edge (x * 65535 / 2 = 2^31), values beyond
// any integer, the infinities and not-a-number of both signs, and ordinary samples.
std::vector<double> specialValues() {
    const double edge = 4294967296.0 / 65535.0;
    // clang-format off
    std::vector<double> v = {
        0.0, -0.0, FloatLimits::denorm_min(), -1.0e-40f, 1.0e-310, -Limits::denorm_min(),
        FloatLimits::min(), -FloatLimits::min(), 0.5, -0.5, 0.25f, 1.0, -1.0, 0.99999994f, -1.6,
        3.7, 1.0 / 65535.0, -2.0 / 65535.0, 32767.5, -32768.0,
        edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e9), -edge, -std::nextafter(edge, 0.0),
        65537.0, 7.0e4, -7.0e4, 1.0e30, -1.0e30, FloatLimits::max(), -FloatLimits::max(), 1.0e300,
        -Limits::max(), Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(),
        -Limits::quiet_NaN()};
    // clang-format on
    // And samples of every size in between, of both signs.
    uint32_t state = 12345;
    for (int i = 0; i < 24; ++i) {
        state = state * 1664525u + 1013904223u;
        const double mantissa = (state >> 8) / 16777216.0;
        const int exponent = int(state % 80) - 60;
        v.push_back((state & 1 ? -1.0 : 1.0) * std::ldexp(0.5 + mantissa / 2, exponent));
    }
    return v;
}

const std::vector<double>& values() {
    static const std::vector<double> v = specialValues();
    return v;
}

// The bit patterns a stage left behind, and what it was given, for the message. A value that is
// not a number is kept as one mark, whatever its sign and payload: where two of them meet in
// one operation, the processor passes on one operand's, and which operand comes first in plain
// C++ is the compiler's choice (other processors answer with a default one). Every other value
// is compared bit for bit, the sign of zero included.
struct Trace {
    std::vector<uint64_t> bits;
    std::vector<std::string> what;

    void add(double v, const std::string& w) {
        uint64_t b = kNotANumber;
        if (!std::isnan(v)) std::memcpy(&b, &v, sizeof b);
        bits.push_back(b);
        what.push_back(w);
    }
    void add(float v, const std::string& w) {
        uint32_t b = static_cast<uint32_t>(kNotANumber);
        if (!std::isnan(v)) std::memcpy(&b, &v, sizeof b);
        bits.push_back(b);
        what.push_back(w);
    }
    // Itself a not-a-number pattern, as a double and as a float: no other value has it.
    static constexpr uint64_t kNotANumber = ~0ull;
    template <class Pair>
    void add(const Pair& p, const std::string& w) {
        add(p.left(), w + " left");
        add(p.right(), w + " right");
    }
};

std::string text(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

std::string bitsText(uint64_t b) {
    std::ostringstream s;
    s << std::hex << b;
    return s.str();
}

// Empty when both traces hold the same bits; otherwise the first place they part.
std::string firstDifference(const Trace& portable, const Trace& sse) {
    if (portable.bits.size() != sse.bits.size()) return "the traces differ in length";
    for (size_t i = 0; i < portable.bits.size(); ++i)
        if (portable.bits[i] != sse.bits[i])
            return portable.what[i] + ": portable " + bitsText(portable.bits[i]) + ", SSE2 " +
                   bitsText(sse.bits[i]);
    return "";
}

// Every stage check runs with the processor's default mode and with the block's
// flush-to-zero and denormals-are-zero, as processReplacing runs it.
class PairTest : public ::testing::TestWithParam<bool> {
protected:
    template <class Check>
    void expectSame(Check check) {
        Trace portable, sse;
        if (GetParam()) {
            DenormalsOff off;
            check(PortablePair{}, portable);
            check(SsePair{}, sse);
        } else {
            check(PortablePair{}, portable);
            check(SsePair{}, sse);
        }
        ASSERT_FALSE(portable.bits.empty());
        EXPECT_EQ(firstDifference(portable, sse), "");
    }
};

// Every keep mask the crusher's setting can give, from all bits kept to none.
std::set<int32_t> keepMasks() {
    std::set<int32_t> masks;
    for (int i = -128; i <= 128; ++i) masks.insert(stage::crusherKeep(i / 64.0f));
    for (float odd : {FloatLimits::quiet_NaN(), FloatLimits::infinity(), -FloatLimits::infinity()})
        masks.insert(stage::crusherKeep(odd));
    return masks;
}

}  // namespace

TEST_P(PairTest, CrushedWithEveryKeepMask) {
    const std::set<int32_t> masks = keepMasks();
    EXPECT_EQ(masks.size(), 32u) << "shifts of 0 to 31 bits";
    expectSame([&](auto zero, Trace& t) {
        using Pair = decltype(zero);
        for (int32_t keep : masks)
            for (double l : values())
                for (double r : values())
                    t.add(stage::crushed(Pair(l, r), keep),
                          "crushed(" + text(l) + ", " + text(r) + ") keep " + std::to_string(keep));
    });
}

TEST_P(PairTest, FilterFramesWithVariedCoefficientsAndTypes) {
    const float cutoffs[] = {0.0f, 0.00005f, 0.0001f, 0.02f, 0.3f, 0.5f, 0.77f, 1.0f, 1.3f, -0.2f};
    const float qs[] = {0.0f, 0.4f, 0.9f, 1.0f, 2.5f, FloatLimits::quiet_NaN()};
    const float types[] = {0.0f, 0.33f, 0.5f, 0.66f, 1.0f, FloatLimits::quiet_NaN()};
    expectSame([&](auto zero, Trace& t) {
        using Pair = decltype(zero);
        chain::Filter f{};
        const std::vector<double>& v = values();
        size_t frame = 0;
        for (float cutoff : cutoffs)
            for (float q : qs)
                for (float type : types)
                    for (int run = 0; run < 40; ++run, ++frame) {
                        // Mostly ordinary samples, with the others among them; now and then a
                        // state value goes bad, as input from before may have left it.
                        const double l =
                            run % 7 ? std::sin(frame * 0.37) * 0.8 : v[frame % v.size()];
                        const double r =
                            run % 5 ? std::cos(frame * 0.21) * 1.7 : v[(frame * 7) % v.size()];
                        if (run == 23)
                            f.b2[frame % 2] = static_cast<float>(v[(frame * 3) % v.size()]);
                        if (run == 31)
                            f.b4[1 - frame % 2] = static_cast<float>(v[(frame * 5) % v.size()]);
                        const stage::FilterCoefficients k = stage::filterCoefficients(cutoff, q);
                        const std::string w = "frame " + std::to_string(frame) + " (" + text(l) +
                                              ", " + text(r) + ") cutoff " + text(cutoff) + " q " +
                                              text(q) + " type " + text(type);
                        t.add(
                            stage::filterFrame(f, k, type, Pair(l, r), stage::BothChannels<Pair>{}),
                            w);
                        for (const float* b : {f.b0, f.b1, f.b2, f.b3, f.b4}) {
                            t.add(b[0], w + " state left");
                            t.add(b[1], w + " state right");
                        }
                    }
    });
}

TEST_P(PairTest, RecordAndPlayOnASmallBuffer) {
    const float switches[] = {0.0f, 1.0f, 0.5f};
    const float mixes[] = {0.0f, 0.3f, 1.0f, -2.0f, FloatLimits::quiet_NaN()};
    expectSame([&](auto zero, Trace& t) {
        using Pair = decltype(zero);
        float left[8] = {}, right[8] = {};
        chain::Scramble s{};
        s.glitchBufferL = left;
        s.glitchBufferR = right;
        s.fGlitchGain = 1.0f;
        const std::vector<double>& v = values();
        int step = 0;
        for (float dry : switches)
            for (float wet : switches)
                for (float mix : mixes)
                    for (size_t i = 0; i < v.size(); ++i, ++step) {
                        const int at = step % 8;
                        s.glitchWriteL = left + at;
                        s.glitchWriteR = right + at;
                        s.glitchReadL = left + (at + 3) % 8;
                        s.glitchReadR = right + (at + 5) % 8;
                        if (step % 150 == 0) s.glitchFadeIn = true;
                        if (step % 150 == 75) s.glitchFadeOut = true;
                        const Pair dryPair(v[i], v[(i + 11) % v.size()]);
                        const Pair wetPair(v[(i + 5) % v.size()], v[(i * 3) % v.size()]);
                        stage::recordGlitch(s, dryPair, wetPair, dry, wet, mix);
                        const std::string w = "step " + std::to_string(step);
                        t.add(left[at], w + " recorded left");
                        t.add(right[at], w + " recorded right");
                        t.add(stage::playGlitch<Pair>(s), w + " played");
                        t.add(s.fGlitchGain, w + " gain");
                    }
    });
}

TEST_P(PairTest, MixedAmplifiedAndFollowedPeaks) {
    const float switches[] = {0.0f, 1.0f, 0.9f};
    const float mixes[] = {0.0f, 0.375f, 1.0f, 1.5f, FloatLimits::quiet_NaN()};
    const float volumes[] = {
        0.0f, 0.5f, 0.1f, 1.0f, -0.5f, 1.0e30f, FloatLimits::infinity(), FloatLimits::quiet_NaN()};
    const float coefficients[] = {
        0.99895626f, 0.99997914f, 0.0f, 1.0f, 2.0f, -1.0f, FloatLimits::quiet_NaN()};
    expectSame([&](auto zero, Trace& t) {
        using Pair = decltype(zero);
        const std::vector<double>& v = values();
        const size_t n = v.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                const Pair a(v[i], v[j]), b(v[j], v[(i + j) % n]), c(v[(i * 7 + j) % n], v[i]);
                const std::string w = "(" + text(v[i]) + ", " + text(v[j]) + ")";
                for (float dry : switches)
                    for (float wet : switches)
                        for (float mix : mixes)
                            t.add(stage::mixed(a, b, c, dry, wet, mix), "mixed " + w);
                for (float volume : volumes) t.add(stage::amplified(a, volume), "amplified " + w);
                for (float attack : coefficients)
                    for (float release : coefficients)
                        t.add(stage::followedPeaks(b, a, attack, release), "followedPeaks " + w);
            }
    });
}

INSTANTIATE_TEST_SUITE_P(DefaultMode, PairTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(DenormalsOff, PairTest, ::testing::Values(true));

#endif
