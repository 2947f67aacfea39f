// The tests' own X server never lands on a display that another server holds: the number's
// socket or its lock file rules it out, as a user's :0 does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

struct ChooserCase {
    const char* name;
    std::vector<std::string> files;  // made in the folder that stands for /tmp
    int from;
    int expected;
};

void PrintTo(const ChooserCase& c, std::ostream* os) { *os << c.name; }

class Chooser : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(Chooser, TakesTheLowestNumberWithNeitherSocketNorLock) {
    const ChooserCase& c = GetParam();
    testing_support::TempDir tmp;
    fs::create_directory(tmp.path() + "/.X11-unix");
    for (const std::string& f : c.files) std::ofstream(tmp.path() + "/" + f) << "";
    EXPECT_EQ(vsthost::freeDisplayNumber(c.from, tmp.path()), c.expected);
}

const ChooserCase kChooserCases[] = {
    {"NoServer", {}, 0, 0},
    {"SocketOnly", {".X11-unix/X0"}, 0, 1},
    {"LockOnly", {".X0-lock"}, 0, 1},  // a server that this machine's sockets do not show
    {"SocketsAndLocks", {".X11-unix/X0", ".X0-lock", ".X1-lock", ".X11-unix/X2"}, 0, 3},
    {"AGapBelowTaken", {".X0-lock", ".X11-unix/X2", ".X2-lock"}, 0, 1},
    {"FromANumberOn", {".X5-lock"}, 5, 6},
    {"LocksOfOtherFiles", {".X0-lock.tmp", ".tX0-lock", ".X11-unix/X00"}, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Files, Chooser, ::testing::ValuesIn(kChooserCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Chooser, CountsADanglingLockLinkAsALock) {
    testing_support::TempDir tmp;
    fs::create_symlink(tmp.path() + "/gone", tmp.path() + "/.X0-lock");
    EXPECT_EQ(vsthost::freeDisplayNumber(0, tmp.path()), 1);
}

// A lock file in X's own form (the holder's process id), removed when it goes.
struct HeldLock {
    explicit HeldLock(int number) : path("/tmp/.X" + std::to_string(number) + "-lock") {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
        contents = text;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
        made = fd >= 0 && write(fd, text, contents.size()) == ssize_t(contents.size());
        if (fd >= 0) close(fd);
    }
    ~HeldLock() { unlink(path.c_str()); }
    std::string path, contents;
    bool made = false;
};

// The real server: the lowest free number gets a lock of this process's, as an X server that
// Xvfb cannot see would leave it; Xvfb must go past it and hold the lock of its own number.
TEST(VirtualDisplay, PassesOverADisplayWhoseLockExists) {
    const char* before = std::getenv("DISPLAY");
    const std::string saved = before ? before : "";
    const int held = vsthost::freeDisplayNumber();
    ASSERT_GE(held, 0);
    const HeldLock lock(held);
    ASSERT_TRUE(lock.made) << lock.path;
    {
        vsthost::VirtualDisplay display;
        EXPECT_TRUE(display.ok()) << display.error();
        if (display.ok()) {
            EXPECT_NE(display.number(), held);
            EXPECT_EQ(std::string(std::getenv("DISPLAY")), ":" + std::to_string(display.number()));
            const std::string ownLock = "/tmp/.X" + std::to_string(display.number()) + "-lock";
            EXPECT_TRUE(fs::exists(ownLock)) << ownLock;
        }
        EXPECT_EQ(testing_support::readFile(lock.path), lock.contents);
    }
    if (before) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
