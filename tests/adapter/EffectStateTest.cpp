// The state record applied to our effect through the core, the effect opened from the built
// VST 2 binary by its entry function: a state comes back whole, with the values it was saved
// with, whatever the side effects of Sync and Sens would have set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "AwkwardState.h"
#include "Core.h"
#include "Library.h"
#include "StateRecord.h"
#include "TestSupport.h"

namespace {

using adapter::Core;

class EffectStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        std::string error;
        ASSERT_TRUE(library.open(BRAKVANE_PLUGIN, &error)) << error;
        entry = reinterpret_cast<adapter::EntryFunction>(library.symbol("VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
    }
    std::unique_ptr<Core> open() {
        auto core = Core::create(entry, "state test");
        if (core) core->setup(44100.0, 512);
        return core;
    }
    float holds(Core& core, int32_t index) {
        return core.effect()->getParameter(core.effect(), index);
    }

    testing_support::TempDir state;
    pluginhost::Library library;
    adapter::EntryFunction entry = nullptr;
};

state_record::State awkward() { return testing_support::awkwardState(6, "Mine"); }

TEST_F(EffectStateTest, AStateComesBackWholeWithTheValuesItWasSavedWith) {
    auto core = open();
    ASSERT_NE(core, nullptr);
    const state_record::State saved = awkward();
    core->restore(0, saved);
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (state_record::keepsValue(i)) {
            EXPECT_EQ(holds(*core, i), saved.values[i]) << kParameters[i].id;
        }
    }
    EXPECT_EQ(core->program(), 6);
    char name[kProgramNameSize] = {};
    core->effect()->dispatcher(core->effect(), effGetProgramName, 0, 0, name, 0.0f);
    EXPECT_STREQ(name, "Mine");

    // What the core captures is what was saved, to the byte, and another effect takes it whole.
    uint8_t bytes[state_record::kSize], again[state_record::kSize];
    state_record::write(saved, bytes);
    state_record::write(core->capture(), again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
    state_record::State read;
    ASSERT_TRUE(state_record::read(again, sizeof again, &read));
    auto other = open();
    ASSERT_NE(other, nullptr);
    other->restore(0, read);
    state_record::write(other->capture(), again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}

// The factory programs as they stand after construction and a program change, captured and
// restored into a fresh effect, are the same program to every value.
TEST_F(EffectStateTest, EveryProgramRoundTripsThroughTheRecord) {
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        SCOPED_TRACE(p);
        auto from = open();
        ASSERT_NE(from, nullptr);
        from->program(0, p);
        uint8_t bytes[state_record::kSize], again[state_record::kSize];
        state_record::write(from->capture(), bytes);
        state_record::State read;
        ASSERT_TRUE(state_record::read(bytes, sizeof bytes, &read));
        EXPECT_EQ(read.program, p);
        auto to = open();
        ASSERT_NE(to, nullptr);
        to->restore(0, read);
        state_record::write(to->capture(), again);
        EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
    }
}

}  // namespace
