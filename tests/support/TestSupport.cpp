#include "TestSupport.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brakvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> programCommand(const std::string& program) {
    std::vector<std::string> words;
    std::stringstream emulator(BRAKVANE_EMULATOR);  // a CMake list: words between semicolons
    for (std::string word; std::getline(emulator, word, ';');)
        if (!word.empty()) words.push_back(word);
    words.push_back(program);
    return words;
}

std::string shellCommand(const std::string& program) {
    std::string line;
    for (const std::string& word : programCommand(program))
        line += (line.empty() ? "'" : " '") + word + "'";
    return line;
}

namespace {

// Polls until done() or the limit, which only a fault should ever reach.
bool waitUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

std::string waitForContents(const std::string& path, const std::string& expected) {
    waitUntil([&] { return readFile(path) == expected; });
    return readFile(path);
}

std::string rewrittenBy(const std::string& path, const std::function<void()>& change,
                        const std::function<bool(const std::string&)>& done) {
    unlink(path.c_str());
    change();
    waitUntil([&] { return access(path.c_str(), F_OK) == 0 && done(readFile(path)); });
    return readFile(path);
}

std::unique_ptr<vsthost::Plugin> loadPlugin(const std::string& stateHome) {
    setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    std::string error;
    auto plugin = vsthost::Plugin::load(BRAKVANE_PLUGIN, &error);
    if (!plugin) ADD_FAILURE() << error;
    return plugin;
}

void PluginTest::SetUp() {
    plugin = loadPlugin(state.path());
    ASSERT_NE(plugin, nullptr);
}

VstTimeInfo hostTime = [] {
    VstTimeInfo t{};
    t.sampleRate = 44100.0;
    t.tempo = 120.0;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    t.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    return t;
}();

}  // namespace testing_support
