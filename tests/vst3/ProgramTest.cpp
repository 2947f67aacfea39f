// The programs as a VST 3 host finds them: the root unit's program list with the VST 2 plug-in's
// sixteen names, and the program change, which sets the controller's values to the program's and
// tells the host, and which the processor applies (ProcessTest holds it to the VST 2 plug-in's
// sound).
#include <string>

#include "Identity.h"
#include "ParameterTable.h"
#include "Vst3Fixture.h"

namespace vst3test {
namespace {

// Adds the controller's unit interface to the base fixture. The reference that queryInterface
// hands out belongs to this fixture, which gives it back in TearDown.
class ProgramTest : public Vst3Test {
protected:
    void SetUp() override {
        Vst3Test::SetUp();
        void* obj = nullptr;
        ASSERT_EQ(plugin->controller->queryInterface(IUnitInfo::iid.bytes, &obj), kResultOk);
        units = static_cast<IUnitInfo*>(obj);
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, so units may still be null here. The reference
        // goes back before the base fixture cleans up.
        if (units) units->release();
        Vst3Test::TearDown();
    }
    IUnitInfo* units = nullptr;
};

TEST_F(ProgramTest, TheRootUnitHoldsTheListOfTheSixteenPrograms) {
    ASSERT_EQ(units->getUnitCount(), 1);
    UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
    EXPECT_NE(unit.programListId, kNoProgramListId);
    // One past the only unit, so the index must be refused.
    EXPECT_NE(units->getUnitInfo(1, unit), kResultOk);
    EXPECT_EQ(units->getSelectedUnit(), kRootUnitId);

    ASSERT_EQ(units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.id, unit.programListId);
    EXPECT_EQ(list.programCount, 16);
    EXPECT_NE(units->getProgramListInfo(1, list), kResultOk);

    auto vst2 = testing_support::loadPlugin(state.path());
    ASSERT_NE(vst2, nullptr);
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        std::string expected;
        ASSERT_TRUE(vst2->programNameIndexed(p, &expected));
        String128 name{};
        ASSERT_EQ(units->getProgramName(list.id, p, name), kResultOk);
        EXPECT_EQ(text(name), expected) << p;
    }
    // Programs run from 0 to 15, so 16 is the first index past the end. As there is a single list,
    // its id plus one names none.
    String128 name{};
    EXPECT_NE(units->getProgramName(list.id, 16, name), kResultOk);
    EXPECT_NE(units->getProgramName(list.id + 1, 0, name), kResultOk);
    EXPECT_EQ(units->hasProgramPitchNames(list.id, 0), kResultFalse);
}

TEST_F(ProgramTest, AProgramChangeSetsTheProgramsValuesAndTellsTheHostTheyChanged) {
    IEditController& c = *plugin->controller;
    const ParamID program = identity::kVst3ProgramChangeId;
    auto vst2 = testing_support::loadPlugin(state.path());
    ASSERT_NE(vst2, nullptr);
    // No program here is the one held just before it, counting the 0 the plug-in starts with, so
    // each step is a real change. The last must stay 15, because the check after the loop selects
    // it again.
    for (int32_t p : {4, 8, 0, 15}) {
        SCOPED_TRACE(p);
        plugin->handler.calls.clear();
        ASSERT_EQ(c.setParamNormalized(program, p / 15.0), kResultOk);
        // The whole list is compared, so a second notice, or an edit reported for a single
        // parameter, would fail too.
        EXPECT_EQ(plugin->handler.calls, std::vector<std::string>{"restart 4"})
            << "kParamValuesChanged";
        EXPECT_EQ(c.getParamNormalized(program), p / 15.0);
        vst2->setProgram(p);
        for (int32_t i = 0; i < kNumParams; ++i) {
            if (!kParameters[i].symbol || kParameters[i].kind != ParameterKind::user) continue;
            // The effect's Release runs to 2 while the host's values stop at 1: 1.6 in the effect
            // is 0.8 here. The comparison is exact, so the controller must hold the effect's float
            // widened to double, not a nearby decimal.
            const double range = i == kRelease ? 2.0 : 1.0;
            EXPECT_EQ(c.getParamNormalized(i), vst2->getParameter(i) / range) << kParameters[i].id;
        }
    }
    plugin->handler.calls.clear();
    // The quotient is exactly 1.0, the value the loop's last step left.
    ASSERT_EQ(c.setParamNormalized(program, 15.0 / 15.0), kResultOk);
    EXPECT_TRUE(plugin->handler.calls.empty()) << "the program it has: nothing changes";
}

}  // namespace
}  // namespace vst3test
