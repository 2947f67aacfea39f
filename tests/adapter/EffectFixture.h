// Our effect opened from the built VST 2 binary by its entry function and driven through the
// adapter core, with a state folder of the test's own for its dump file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Core.h"
#include "Library.h"
#include "TestSupport.h"

namespace adaptertest {

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        std::string error;
        ASSERT_TRUE(library.open(BRAKVANE_PLUGIN, &error)) << error;
        entry = reinterpret_cast<adapter::EntryFunction>(library.symbol("VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
    }
    std::unique_ptr<adapter::Core> open() {
        auto core = adapter::Core::create(entry, "adapter test");
        if (core) core->setup(44100.0, 512);
        return core;
    }
    static float holds(adapter::Core& core, int32_t index) {
        return core.effect()->getParameter(core.effect(), index);
    }

    testing_support::TempDir state;
    pluginhost::Library library;
    adapter::EntryFunction entry = nullptr;
};

}  // namespace adaptertest
