// Shared by the tests: the plug-in binary, a private state folder for its dump file, and the
// time information the tests' hosts hand out.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The command line that runs one of the built programs: the program itself, or, in a build for
// another processor, the emulator that runs the tests (CMAKE_CROSSCOMPILING_EMULATOR) with it.
std::vector<std::string> programCommand(const std::string& program);
// The same as one line for the shell, each word quoted.
std::string shellCommand(const std::string& program);

// The effect writes its dump file on a thread of its own, soon after the change that asks for
// it. Waits, up to a generous limit, for the file to hold exactly expected, and gives what it
// holds then.
std::string waitForContents(const std::string& path, const std::string& expected);
// Removes the file, makes the change and waits, up to the same limit, for the file to be written
// anew (it appears whole, renamed into place) with contents that done accepts: a write of a
// capture made before the change may land first. Gives the contents it last saw.
std::string rewrittenBy(const std::string& path, const std::function<void()>& change,
                        const std::function<bool(const std::string&)>& done);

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
