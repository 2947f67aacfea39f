// The diagnostic dump file: written at construction and at every kSync change, replaced whole,
// never through a planted link.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "ParameterTable.h"
#include "TestSupport.h"

using testing_support::PluginTest;
using testing_support::readFile;
using testing_support::waitForContents;

namespace {
const char* const kZeroDump =
    "envelope =0;\nfFilterFreq =0;\nb0[0] =0;\nb1[0] =0;\nb2[0] =0;\nb3[0] =0;\nb4[0] =0;\n";
}

TEST_F(PluginTest, ConstructionWritesSevenZeroLines) {
    EXPECT_EQ(waitForContents(dumpPath(), kZeroDump), kZeroDump);
    struct stat st;
    ASSERT_EQ(stat((state.path() + "/brakvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PluginTest, EverySyncChangeAndProgramChangeRewritesTheWholeFile) {
    ASSERT_EQ(waitForContents(dumpPath(), kZeroDump), kZeroDump);
    {
        std::ofstream old(dumpPath());
        old << std::string(5000, 'x');
    }
    plugin->setParameter(kSync, plugin->getParameter(kSync));  // same value, written all the same
    EXPECT_EQ(waitForContents(dumpPath(), kZeroDump), kZeroDump);

    const std::string dump = testing_support::rewrittenBy(
        dumpPath(), [&] { plugin->setProgram(2); },
        [](const std::string& text) { return text == kZeroDump; });
    EXPECT_EQ(dump, kZeroDump);
}

TEST_F(PluginTest, APlantedLinkIsReplacedNotFollowed) {
    const std::string victim = state.path() + "/victim.txt";
    {
        std::ofstream v(victim);
        v << "keep me";
    }
    ASSERT_EQ(waitForContents(dumpPath(), kZeroDump), kZeroDump);
    ASSERT_EQ(unlink(dumpPath().c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), dumpPath().c_str()), 0);
    plugin->setParameter(kSync, 1.0f);
    plugin.reset();  // the writer finishes before the effect goes
    EXPECT_EQ(readFile(victim), "keep me");
    struct stat st;
    ASSERT_EQ(lstat(dumpPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(readFile(dumpPath()), kZeroDump);
}

TEST(DumpFileWithoutAPlace, SyncStillSetsItsValues) {
    testing_support::TempDir state;
    {
        std::ofstream blocker(state.path() + "/brakvane");  // a file where the folder should be
    }
    auto plugin = testing_support::loadPlugin(state.path());
    ASSERT_NE(plugin, nullptr);
    plugin->setParameter(kLfoRate, 0.8f);
    plugin->setParameter(kSync, 1.0f);
    EXPECT_EQ(plugin->getParameter(kSync), 1.0f);
    EXPECT_EQ(plugin->getParameter(kLfoRate), 0.125f);
    EXPECT_EQ(plugin->getParameter(kLfoRateMultiple), 0.0f);
}
