// The tests' fixture: the built brakvane.clap and one instance of its plug-in, with a state folder
// of the test's own for the dump file of the effect the user hears.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "ClapTestHost.h"
#include "TestSupport.h"

namespace claptest {

class ClapTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        ASSERT_TRUE(module.ok()) << module.error();
        plugin = std::make_unique<Instance>(module, host);
        ASSERT_TRUE(plugin->ok());
    }
    void TearDown() override { plugin.reset(); }

    testing_support::TempDir state;
    Module module{BRAKVANE_CLAP_MODULE};
    Host host;
    std::unique_ptr<Instance> plugin;
};

}  // namespace claptest
