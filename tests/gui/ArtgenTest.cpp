// The generator, run as a process, draws exactly the images that are committed: the artwork can
// always be regenerated from its code, and regenerating changes nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "TestSupport.h"

using testing_support::readFile;
using testing_support::TempDir;

// Runs the generator into a temporary directory, with the preview's path as second argument, then
// compares each file it wrote with its counterpart in the source tree.
TEST(ArtgenTest, RegeneratingReproducesTheCommittedImagesByteForByte) {
    const TempDir out;
    const std::string preview = out.path() + "/panel-preview.png";
    const std::string command =
        testing_support::shellCommand(ARTGEN) + " '" + out.path() + "' '" + preview + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit code of 1 arrives as
    // 256, hence the macros.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    const std::string source = BRAKVANE_SOURCE_DIR;
    const struct {
        std::string generated, committed;
    } files[] = {
        {out.path() + "/panel.bmp", source + "/resources/panel.bmp"},
        {out.path() + "/knob.png", source + "/resources/knob.png"},
        {out.path() + "/switch.png", source + "/resources/switch.png"},
        {out.path() + "/button.png", source + "/resources/button.png"},
        {preview, source + "/docs/panel-preview.png"},
    };
    for (const auto& f : files) {
        const std::string generated = readFile(f.generated);
        // Two empty strings would compare equal, so an empty result has to fail before the
        // comparison.
        ASSERT_FALSE(generated.empty()) << f.generated;
        // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message, where
        // EXPECT_EQ would print both.
        EXPECT_TRUE(generated == readFile(f.committed))
            << f.committed << " differs from what the generator draws; run the artwork target";
    }
}

TEST(ArtgenTest, RefusesAWrongCommandLine) {
    const std::string command =
        testing_support::shellCommand(ARTGEN) + " only-one-argument 2>/dev/null";
    const int status = std::system(command.c_str());
    // WEXITSTATUS means something only for a process that exited normally, so this is asserted
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
}
