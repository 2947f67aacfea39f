// The tests' fixture: the built VST 3 module, a processor and controller made and connected by
// it, with a state folder of the test's own for the dump file of the effect the user hears.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "Vst3TestHost.h"

namespace vst3test {

class Vst3Test : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        ASSERT_TRUE(module.ok()) << module.error();
        plugin = std::make_unique<Plugin>(module);
        ASSERT_TRUE(plugin->ok());
    }
    void TearDown() override { plugin.reset(); }

    testing_support::TempDir state;
    Module module{BRAKVANE_VST3_MODULE};
    std::unique_ptr<Plugin> plugin;
};

}  // namespace vst3test
