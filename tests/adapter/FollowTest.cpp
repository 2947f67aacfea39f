// A core that follows our effect (the effect opened from the built VST 2 binary): what a change
// sets off reaches the format with the change's frame and becomes the value the next change is
// compared with, and changes that meet at one frame end as the effect takes them in index order.
#include <gmock/gmock.h>

#include <vector>

#include "EffectFixture.h"

namespace adaptertest {
namespace {

struct Told {
    uint32_t frame;
    int32_t index;
    float value;
    bool operator==(const Told& o) const {
        return frame == o.frame && index == o.index && value == o.value;
    }
};
void PrintTo(const Told& t, std::ostream* os) {
    *os << "{" << t.frame << ", " << kParameters[t.index].id << ", " << t.value << "}";
}

class Recorder : public adapter::SetOff {
public:
    void setOff(uint32_t frame, int32_t index, float value) override {
        told.push_back({frame, index, value});
    }
    std::vector<Told> told;
};

class FollowTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        core = open();
        ASSERT_NE(core, nullptr);
        core->activate();
    }
    // A run of frames without buffers, with its changes at their frames.
    void run(uint32_t frames, const std::vector<Told>& changes) {
        float* const none[2] = {nullptr, nullptr};
        core->beginRun(none, none, frames);
        for (const Told& c : changes) core->parameter(c.frame, c.index, c.value);
        core->endRun();
    }

    std::unique_ptr<adapter::Core> core;
    Recorder recorder;
};

TEST_F(FollowTest, WhatAChangeSetsOffIsToldAtItsFrameAndTheNextChangeMeetsIt) {
    run(512, {{0, kLfoRateMultiple, 1.0f}, {0, kLfoRate, 0.8f}, {0, kSens, 0.1f}});
    core->follow(&recorder);
    run(512, {{100, kSync, 1.0f}, {300, kSens, 0.3f}});
    EXPECT_THAT(recorder.told, ::testing::ElementsAre(
                                   Told{100, kLfoRateMultiple, 0.0f}, Told{100, kLfoRate, 0.125f},
                                   Told{300, kAttack, 0.3f}, Told{300, kRelease, 0.6f}));
    EXPECT_EQ(core->value(kLfoRate), 0.125f);
    EXPECT_EQ(core->value(kRelease), 0.6f);

    // The host sets the rate it had before: a change now, which the effect takes.
    recorder.told.clear();
    run(512, {{7, kLfoRate, 0.8f}, {9, kRelease, 0.6f}});
    EXPECT_EQ(holds(*core, kLfoRate), 0.8f);
    EXPECT_TRUE(recorder.told.empty()) << "a rate sets nothing off, and the release was no change";
}

// Whatever order the host gives changes of one frame in, the effect takes them in index order:
// Sync first, then the rate it would reset.
TEST_F(FollowTest, ChangesThatMeetAtAFrameEndAsTheEffectTakesThemInIndexOrder) {
    run(512, {{0, kLfoRateMultiple, 1.0f}, {0, kLfoRate, 0.8f}});
    core->follow(&recorder);
    run(512, {{40, kLfoRate, 0.8f}, {40, kSync, 1.0f}});
    EXPECT_EQ(holds(*core, kSync), 1.0f);
    EXPECT_EQ(holds(*core, kLfoRate), 0.8f);
    EXPECT_EQ(holds(*core, kLfoRateMultiple), 0.0f);
    EXPECT_THAT(recorder.told, ::testing::ElementsAre(Told{40, kLfoRateMultiple, 0.0f}))
        << "the rate, waiting at the frame, is the host's own";
}

// The core that does not follow keeps what it gave: a format whose host holds the values sends
// them again at every run (LV2), and the effect's own resets stand until the host's value moves.
TEST_F(FollowTest, ACoreThatDoesNotFollowKeepsWhatItGaveTheEffect) {
    run(512, {{0, kLfoRate, 0.8f}});
    run(512, {{100, kSync, 1.0f}});
    EXPECT_EQ(holds(*core, kLfoRate), 0.125f);
    run(512, {{0, kLfoRate, 0.8f}});
    EXPECT_EQ(holds(*core, kLfoRate), 0.125f) << "no change of the value it gave";
    EXPECT_EQ(core->value(kLfoRate), 0.8f);
}

TEST_F(FollowTest, AProgramChangeOrARestoreSetsOffNothingAndIsReadAfresh) {
    core->follow(&recorder);
    float* const none[2] = {nullptr, nullptr};
    core->beginRun(none, none, 512);
    core->program(200, 4);
    core->endRun();
    core->restore(0, core->capture());
    EXPECT_TRUE(recorder.told.empty());
    for (int32_t i = 0; i < kNumParams; ++i)
        if (kParameters[i].kind == ParameterKind::user) {
            EXPECT_EQ(core->value(i), holds(*core, i)) << kParameters[i].id;
        }
}

}  // namespace
}  // namespace adaptertest
