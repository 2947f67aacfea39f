// Without --plugin the renderer takes the first brakvane.so in the folders where it is installed,
// and names them all when there is none. A copy of the renderer runs from a folder of its own,
// with a home and LXVST_PATH folders made for each case.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "RendererSupport.h"

namespace render_test {
namespace {

namespace fs = std::filesystem;

// The folders a case can put the plug-in into, relative to the case's own folder.
const char* const kBeside = "tool/bin";
const char* const kLibVst = "tool/lib/vst";
const char* const kHome = "home/.vst";

struct SearchCase {
    const char* name;
    std::vector<std::string> holding;  // folders that hold a brakvane.so
    std::string lxvstPath;             // {root} stands for the case's folder; empty: unset
    std::string found;                 // the folder whose copy is loaded
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class PluginSearch : public RendererTest {
protected:
    void SetUp() override {
        char real[PATH_MAX];
        ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
        root = real;  // the renderer sees its own folder with links resolved
        fs::create_directories(root + "/" + kBeside);
        fs::create_directories(root + "/home");
        program = root + "/" + kBeside + "/brakvane-render";
        fs::copy_file(BRAKVANE_RENDER, program);
    }

    void putPlugin(const std::string& folder) const {
        fs::create_directories(root + "/" + folder);
        fs::create_symlink(BRAKVANE_PLUGIN, root + "/" + folder + "/brakvane.so");
    }

    std::string expand(std::string s) const {
        for (size_t at; (at = s.find("{root}")) != std::string::npos;) s.replace(at, 6, root);
        return s;
    }

    Outcome list(const std::string& lxvstPath, std::vector<std::string> args = {}) const {
        args.insert(args.begin(), "--list");
        std::vector<std::string> env = {"HOME=" + root + "/home"};
        env.push_back("LXVST_PATH=" + expand(lxvstPath));
        return run(args, env);
    }

    std::string root;
};

class Search : public PluginSearch, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, LoadsTheFirstPluginInOrder) {
    const SearchCase& c = GetParam();
    for (const std::string& folder : c.holding) putPlugin(folder);
    const Outcome r = list(c.lxvstPath);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Plug-in     " + root + "/" + c.found + "/brakvane.so\n"),
              std::string::npos)
        << r.out;
}

const SearchCase kSearchCases[] = {
    {"BesideTheTool", {kBeside, kLibVst, kHome, "a"}, "{root}/a", kBeside},
    {"LibVstBesideTheToolsFolder", {kLibVst, kHome, "a"}, "{root}/a", kLibVst},
    {"HomeVstBeforeLxvstPath", {kHome, "a"}, "{root}/a", kHome},
    {"OnlyInLxvstPath", {"b"}, "{root}/a:{root}/b", "b"},
    {"LxvstPathInItsOrder", {"a", "b"}, "{root}/b:{root}/a", "b"},
    {"LxvstPathWithEmptyEntries", {"b"}, "::{root}/b:", "b"},
};
INSTANTIATE_TEST_SUITE_P(Folders, Search, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginSearch, PluginOptionWinsOverTheSearch) {
    putPlugin(kBeside);
    const Outcome r = list("", {"--plugin", PROBE_PLUGIN});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("Plug-in     ") + PROBE_PLUGIN + "\n"), std::string::npos)
        << r.out;
}

TEST_F(PluginSearch, NamesEveryFolderItLookedInWhenThereIsNone) {
    for (const char* system : {"/usr/local/lib/vst/brakvane.so", "/usr/lib/vst/brakvane.so"})
        if (access(system, F_OK) == 0) GTEST_SKIP() << system << " is installed on this machine";
    putPlugin("a/elsewhere");  // not a folder of the search
    const Outcome r = list("{root}/a:{root}/b");
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.out, "");
    std::string expected =
        "brakvane-render: no brakvane.so found (give its path with --plugin);"
        " looked in:\n";
    for (const std::string& folder :
         {root + "/" + kBeside, root + "/" + kLibVst, root + "/" + kHome, root + "/a", root + "/b",
          std::string("/usr/local/lib/vst"), std::string("/usr/lib/vst")})
        expected += "  " + folder + "\n";
    EXPECT_EQ(r.err, expected);
}

}  // namespace
}  // namespace render_test
