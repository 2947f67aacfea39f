// Shared by the tests: the plug-in binary, a private state folder for its dump file, and the
// time information the tests' hosts hand out.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "InProcessHost.h"
#include "VstHost.h"

namespace testing_support {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);

// Loads the built plug-in with its state folder (and so its dump file) under stateHome.
std::unique_ptr<vsthost::Plugin> loadPlugin(const std::string& stateHome);

// A loaded plug-in with a private state folder.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    std::string dumpPath() const { return state.path() + "/brakvane/output.txt"; }

    TempDir state;
    std::unique_ptr<vsthost::Plugin> plugin;
};

// A transport standing at the song's start, not playing, at 120 quarter notes a minute and
// 44100 Hz. Effects constructed in-process are given vsthost::InProcessHost::callback.
extern VstTimeInfo hostTime;

}  // namespace testing_support
