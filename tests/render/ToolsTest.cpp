// Every tool of ours names itself and the project's version; the panel tool explains itself.
#include "RendererSupport.h"

namespace render_test {
namespace {

struct Tool {
    const char* name;
    const char* path;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case shows the tool's
// name instead of the struct's raw bytes.
void PrintTo(const Tool& t, std::ostream* os) { *os << t.name; }

class Version : public RendererTest, public ::testing::WithParamInterface<Tool> {};

TEST_P(Version, PrintsTheToolsNameAndTheProjectsVersion) {
    const Outcome r = runProgram(GetParam().path, {"--version"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The whole output is compared, so an extra line or a missing final newline fails too.
    EXPECT_EQ(r.out, std::string(GetParam().name) + " " + BRAKVANE_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Tools, Version,
                         ::testing::Values(Tool{"brakvane-render", BRAKVANE_RENDER},
                                           Tool{"brakvane-panel", BRAKVANE_PANEL},
                                           Tool{"brakvane-torture", BRAKVANE_TORTURE},
                                           Tool{"artgen", ARTGEN},
                                           Tool{"brakvane-ardour-compare", ARDOUR_COMPARE}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // generated test name, so the hyphens are dropped:
                             // "brakvane-ardour-compare" becomes "brakvaneardourcompare". Two
                             // tools whose names differ in punctuation alone would clash.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST_F(RendererTest, PanelHelpDescribesItsOptions) {
    for (const char* flag : {"--help", "-h"}) {
        // Adds the current spelling to a failure message, which would otherwise not tell the two
        // rounds apart.
        SCOPED_TRACE(flag);
        const Outcome r = runProgram(BRAKVANE_PANEL, {flag});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        for (const char* text : {"usage: brakvane-panel", "OUT.png", "--program N",
                                 "--set NAME=VALUE", "--help", "--version", "Exit codes"})
            EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    }
    // Wrong use still goes to standard error, with the usage.
    const Outcome r = runProgram(BRAKVANE_PANEL, {"--loud"});
    // Code 2 and an empty standard output let a script tell a mistaken option from a request for
    // help.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: brakvane-panel"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace render_test
