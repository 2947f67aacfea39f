// The bypass: fully bypassed the output is the input, bit for bit; the switch fades linearly over
// 10 ms, so no sample jumps further than the signals themselves do plus a share of the fade;
// the effect runs underneath, so that after switching back the output is the one it would have
// been without the bypass.
#include <algorithm>
#include <cmath>

#include "Identity.h"
#include "Renders.h"
#include "Vst3Fixture.h"

namespace vst3test {
namespace {

constexpr int32_t kFade = 441;  // 10 ms at 44100 Hz

class BypassTest : public Vst3Test {
protected:
    // The input through the plug-in with the bypass's points (frame, on) and the program, in
    // blocks of 512 with a transport.
    Stereo bypassed(const Stereo& in, const std::vector<std::pair<int64_t, bool>>& points,
                    int32_t program) {
        Plugin p(module);
        EXPECT_TRUE(p.start());
        RenderSetup setup;
        setup.program = program;
        for (const auto& [frame, on] : points)
            setup.changes.push_back({frame, Change::kBypass, on ? 1.0f : 0.0f});
        return renderVst3(p, in, setup);
    }
};

Stereo part(const Stereo& s, size_t from, size_t to) {
    return {std::vector<float>(s.l.begin() + from, s.l.begin() + to),
            std::vector<float>(s.r.begin() + from, s.r.begin() + to)};
}

// The largest step from one sample to the next within frames from to to.
float largestStep(const Stereo& s, size_t from, size_t to) {
    float step = 0.0f;
    for (size_t i = from + 1; i < to; ++i)
        step = std::max({step, std::fabs(s.l[i] - s.l[i - 1]), std::fabs(s.r[i] - s.r[i - 1])});
    return step;
}

float largestDifference(const Stereo& a, const Stereo& b, size_t from, size_t to) {
    float d = 0.0f;
    for (size_t i = from; i < to; ++i)
        d = std::max({d, std::fabs(a.l[i] - b.l[i]), std::fabs(a.r[i] - b.r[i])});
    return d;
}

TEST_F(BypassTest, BypassedTheOutputIsTheInputAndBackTheEffectGoesOnInTime) {
    const Stereo in = signal(44100 * 2);
    for (int32_t program : {0, 8, 13}) {
        SCOPED_TRACE(program);
        RenderSetup setup;
        setup.program = program;
        Plugin reference(module);
        ASSERT_TRUE(reference.start());
        const Stereo effect = renderVst3(reference, in, setup);
        const Stereo out = bypassed(in, {{10000, true}, {40000, false}}, program);
        EXPECT_EQ(framesThatDiffer(part(out, 0, 10000), part(effect, 0, 10000)), 0u);
        EXPECT_EQ(framesThatDiffer(part(out, 10000 + kFade, 40000), part(in, 10000 + kFade, 40000)),
                  0u);
        EXPECT_EQ(framesThatDiffer(part(out, 40000 + kFade, in.size()),
                                   part(effect, 40000 + kFade, in.size())),
                  0u)
            << "the effect ran on underneath";
    }
}

// Across a switch no step of the output is larger than the larger of the two signals' own steps
// there plus the fade's share of the distance between them. A hard switch would step the whole
// distance, many times that.
TEST_F(BypassTest, SwitchingMakesNoClick) {
    Stereo in{std::vector<float>(44100), std::vector<float>(44100)};
    for (size_t i = 0; i < in.size(); ++i) {  // smooth, so that a click would stand out
        in.l[i] = static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * 110.0 * i / 44100.0));
        in.r[i] = static_cast<float>(0.4 * std::sin(2.0 * 3.14159265358979 * 165.0 * i / 44100.0));
    }
    RenderSetup setup;
    setup.program = 8;  // much louder than its input
    Plugin reference(module);
    ASSERT_TRUE(reference.start());
    const Stereo effect = renderVst3(reference, in, setup);
    const int64_t on = 12345, off = 30000;
    const Stereo out = bypassed(in, {{on, true}, {off, false}}, 8);
    for (int64_t at : {on, off}) {
        SCOPED_TRACE(at);
        const size_t from = at - 2, to = at + kFade + 2;
        const float own = std::max(largestStep(in, from, to), largestStep(effect, from, to));
        const float distance = largestDifference(in, effect, from, to);
        const float bound = own + distance / kFade * 1.001f;
        EXPECT_LE(largestStep(out, from, to), bound);
        EXPECT_GT(distance, 10.0f * bound) << "a hard switch would click";
    }
}

TEST_F(BypassTest, TheSwitchTakesEffectAtItsOffsetAndStaysAcrossBlocksAndActivations) {
    const Stereo in = signal(8192);
    const Stereo out = bypassed(in, {{700, true}, {700 + kFade + 100, true}}, 5);
    RenderSetup setup;
    setup.program = 5;
    Plugin reference(module);
    ASSERT_TRUE(reference.start());
    const Stereo effect = renderVst3(reference, in, setup);
    EXPECT_EQ(framesThatDiffer(part(out, 0, 700), part(effect, 0, 700)), 0u);
    EXPECT_NE(out.l[700], effect.l[700]) << "the fade starts at the switch's offset";
    EXPECT_EQ(framesThatDiffer(part(out, 700 + kFade, 8192), part(in, 700 + kFade, 8192)), 0u);

    // Switched on, then off and on again: at the activation the bypass stands as it was switched,
    // without a fade.
    ASSERT_TRUE(plugin->start());
    ParamChanges engage;
    engage.add(identity::kVst3BypassId, 0, 1.0);
    Plugin::Block call;
    call.changes = &engage;
    ASSERT_EQ(plugin->process(call), kResultOk);
    plugin->stop();
    ASSERT_TRUE(plugin->start());
    Stereo again{std::vector<float>(512), std::vector<float>(512)};
    Plugin::Block block = blockOf(in, again, 0, 512);
    ASSERT_EQ(plugin->process(block), kResultOk);
    EXPECT_EQ(framesThatDiffer(again, part(in, 0, 512)), 0u);
}

}  // namespace
}  // namespace vst3test
