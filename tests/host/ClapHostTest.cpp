// The CLAP host library against libraries that we did not write (Debian's zam-plugins): it must
// open the library by its entry, read the factory's descriptors, create and initialise the
// plug-in, activate it and process audio with parameter events and the transport, hand parameter
// values over by flush, keep the interface's thread rules, and tell what is wrong with a path.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ClapHost.h"
#include "LeaksNotJudged.h"
#include "SteadyTransport.h"

namespace {

using claphost::HostCall;
using claphost::LoadFailure;
using claphost::Plugin;

// These tests check a CLAP host by running real plug-ins through it: load a library, queue
// parameter events, pass blocks through process or flush, then read back values and the host's log
// of calls. That log is shared by the checks: an empty ruleBroken list shows that a run kept the
// interface's rules. This length serves both as the block size and as the maximum given to start
// and activate, so the two stay in step.
constexpr uint32_t kFrames = 512;

// Buffers of one block for the channels the plug-in has, the outputs filled with a value no
// plug-in writes.
struct Buffers {
    // At least one channel is made per direction, so both pointer arrays have an entry even when
    // the plug-in reports no main channels.
    Buffers(uint32_t ins, uint32_t outs)
        : in(std::max(ins, 1u), std::vector<float>(kFrames)),
          out(std::max(outs, 1u), std::vector<float>(kFrames, 99.0f)) {
        // The input has to be non-zero, as a later check wants energy at the output. The sine
        // starts at 0, reaches 0.5 * sin(0.05), about 0.025, at frame 1, and stays within 0.5.
        for (auto& c : in)
            for (uint32_t i = 0; i < kFrames; ++i) c[i] = 0.5f * std::sin(i * 0.05f);
        // The pointers are taken once the vectors have their final size. They point into in and
        // out, so resizing a channel, or copying the struct, would leave them aimed at the wrong
        // storage.
        for (auto& c : in) inPtr.push_back(c.data());
        for (auto& c : out) outPtr.push_back(c.data());
    }
    explicit Buffers(const Plugin& p) : Buffers(p.mainChannels(true), p.mainChannels(false)) {}
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtr, outPtr;
};

// A failed load is recorded but does not end the test, and null is returned, so a caller must
// assert on the result before using it.
std::unique_ptr<Plugin> loaded(const char* path) {
    std::string error;
    auto plugin = Plugin::load(path, &error);
    EXPECT_NE(plugin, nullptr) << error << " (zam-plugins is installed by the test script)";
    return plugin;
}

// A failed start is only recorded too: the plug-in still comes back non-null, just not running.
std::unique_ptr<Plugin> started(const char* path) {
    auto plugin = loaded(path);
    std::string error;
    if (plugin) {
        EXPECT_TRUE(plugin->start(44100.0, kFrames, &error)) << error;
    }
    return plugin;
}

// The first parameter a host may write, its range's middle away from its default.
std::optional<clap_param_info_t> writable(const Plugin& p) {
    // A range with equal ends is skipped as well, because awayFromDefault could find no different
    // value in it.
    for (uint32_t i = 0; i < p.parameterCount(); ++i)
        if (const auto info = p.parameterInfo(i);
            info && !(info->flags & CLAP_PARAM_IS_READONLY) && info->max_value > info->min_value)
            return info;
    return std::nullopt;
}

double awayFromDefault(const clap_param_info_t& info) {
    const double quarter = info.min_value + 0.25 * (info.max_value - info.min_value);
    const double threeQuarters = info.min_value + 0.75 * (info.max_value - info.min_value);
    return std::fabs(info.default_value - quarter) > std::fabs(info.default_value - threeQuarters)
               ? quarter
               : threeQuarters;
}

// The test parameter is the path of a library; each TEST_P below runs once for every path in the
// Zam list.
class ClapThirdPartyTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ClapThirdPartyTest, DescribesItselfItsPortsAndItsParameters) {
    auto plugin = loaded(GetParam());
    ASSERT_NE(plugin, nullptr);
    const claphost::Descriptor& d = plugin->descriptor();
    EXPECT_TRUE(clap_version_is_compatible(d.clapVersion));
    EXPECT_FALSE(d.id.empty());
    EXPECT_FALSE(d.name.empty());
    EXPECT_NE(std::find(d.features.begin(), d.features.end(), "audio-effect"), d.features.end());
    // Compares addresses, not contents: find must return the module's own entry, and a load
    // without an id must have taken the first one.
    EXPECT_EQ(plugin->module().find(d.id), &plugin->module().descriptors()[0]);
    for (bool input : {true, false}) {
        const auto ports = plugin->audioPorts(input);
        ASSERT_FALSE(ports.empty()) << input;
        EXPECT_TRUE(ports[0].flags & CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_GE(plugin->mainChannels(input), 1u);
    }

    const uint32_t count = plugin->parameterCount();
    ASSERT_GT(count, 0u);
    for (uint32_t i = 0; i < count; ++i) {
        const auto info = plugin->parameterInfo(i);
        ASSERT_TRUE(info) << i;
        EXPECT_GT(std::strlen(info->name), 0u) << i;
        // Ids are the plug-in's own numbers and need not equal the index, so the way back from id
        // to index is checked for each parameter.
        EXPECT_EQ(plugin->parameterIndex(info->id), i);
        EXPECT_LE(info->min_value, info->default_value) << info->name;
        EXPECT_LE(info->default_value, info->max_value) << info->name;
        const auto value = plugin->parameter(info->id);
        ASSERT_TRUE(value) << info->name;
        // Exact equality is meant: nothing has been written to this fresh instance yet.
        EXPECT_EQ(*value, info->default_value) << info->name;
        // Its text reads back as the value.
        const auto text = plugin->valueText(info->id, *value);
        ASSERT_TRUE(text) << info->name;
        const auto back = plugin->textValue(info->id, *text);
        ASSERT_TRUE(back) << info->name << ": " << *text;
        // The tolerance grows with the value, since text carries a limited number of digits: at
        // 1000 it is about 0.1, near 0 it is 0.0001.
        EXPECT_NEAR(*back, *value, 1e-4 * (1.0 + std::fabs(*value))) << info->name;
    }
    EXPECT_FALSE(plugin->parameterIndex(CLAP_INVALID_ID));
    EXPECT_TRUE(plugin->calls(HostCall::ruleBroken).empty());
}

TEST_P(ClapThirdPartyTest, ProcessesWithTransportAndTakesParameterEventsAtTheirTimes) {
    auto plugin = started(GetParam());
    ASSERT_NE(plugin, nullptr);
    const auto info = writable(*plugin);
    ASSERT_TRUE(info);
    const double value = awayFromDefault(*info);
    const vsthost::SteadyTransport transport{44100.0, 120.0, 1, true};
    Buffers b(*plugin);
    double energy = 0.0;
    for (uint32_t block = 0; block < 8; ++block) {
        // Two blocks run at the default first. The event then lies inside the third block, at
        // sample 2 * 512 + 100 = 1124 of the run.
        if (block == 2) {
            EXPECT_TRUE(plugin->setParameter(info->id, value, 100));
        }
        // The position moves on by one block each time, so block 3 starts at sample 1536. The
        // struct lives until the end of the iteration and so outlasts the process call that
        // follows setTransport.
        const VstTimeInfo time = transport.at(block * kFrames);
        plugin->setTransport(&time);
        const clap_process_status status =
            plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames);
        EXPECT_NE(status, CLAP_PROCESS_ERROR);
        EXPECT_TRUE(plugin->inputEvents().empty());  // handed over once
        for (uint32_t c = 0; c < plugin->mainChannels(false); ++c)
            for (float v : b.out[c]) {
                // An assertion, not an expectation, so that one bad block ends the test and does
                // not report hundreds of samples.
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_NE(v, 99.0f);  // every sample was written
                energy += v * v;
            }
    }
    EXPECT_GT(energy, 0.0);
    // The plug-in took the value the event brought.
    const auto now = plugin->parameter(info->id);
    ASSERT_TRUE(now);
    EXPECT_NEAR(*now, value, 1e-6 * (1.0 + std::fabs(value))) << info->name;
    EXPECT_TRUE(plugin->calls(HostCall::ruleBroken).empty());
}

TEST_P(ClapThirdPartyTest, HandsValuesOverByFlushWhileInactiveAndActive) {
    auto plugin = loaded(GetParam());
    ASSERT_NE(plugin, nullptr);
    const auto info = writable(*plugin);
    ASSERT_TRUE(info);
    const double value = awayFromDefault(*info);
    // This only queues the value; flush is what delivers it, and the empty queue afterwards shows
    // that it went out.
    ASSERT_TRUE(plugin->setParameter(info->id, value));
    ASSERT_TRUE(plugin->flush());  // on the main thread
    EXPECT_TRUE(plugin->inputEvents().empty());
    EXPECT_NEAR(*plugin->parameter(info->id), value, 1e-6 * (1.0 + std::fabs(value)));

    // Active, between blocks: on the audio thread, which here is another one.
    std::string error;
    ASSERT_TRUE(plugin->start(48000.0, kFrames, &error)) << error;
    // Going back to the default makes the second flush visible, as the value now held is at least
    // a quarter of the range away.
    ASSERT_TRUE(plugin->setParameter(info->id, info->default_value));
    bool flushed = false;
    // The thread is joined before flushed is read, so a plain bool is enough and the two threads
    // do not call the plug-in at the same time.
    std::thread audio([&] { flushed = plugin->flush(); });
    audio.join();
    EXPECT_TRUE(flushed);
    EXPECT_NEAR(*plugin->parameter(info->id), info->default_value, 1e-6);
    EXPECT_TRUE(plugin->calls(HostCall::ruleBroken).empty());
}

TEST_P(ClapThirdPartyTest, ActivationCyclesAndInstancesOfOneLibrary) {
    std::string error;
    auto module = claphost::Module::load(GetParam(), &error);
    ASSERT_NE(module, nullptr) << error;
    // One library, entered once, whoever opens it.
    EXPECT_EQ(claphost::Module::load(GetParam(), &error), module);
    std::vector<std::unique_ptr<Plugin>> plugins;
    for (int i = 0; i < 5; ++i) {
        plugins.push_back(Plugin::create(module, "", &error));
        ASSERT_NE(plugins.back(), nullptr) << error;
    }
    module.reset();  // the instances hold it
    // Instances 1 and 3 stay alive but idle, so the ones that run have unused neighbours from the
    // same library.
    for (auto* p : {plugins[0].get(), plugins[2].get(), plugins[4].get()}) {
        Buffers b(*p);
        for (int cycle = 0; cycle < 3; ++cycle) {
            // The rate goes 48000, 96000, 48000, so each cycle activates at another rate than the
            // one before. The stop at the end of a cycle is needed before the next start.
            ASSERT_TRUE(p->start(cycle == 1 ? 96000.0 : 48000.0, kFrames, &error)) << error;
            EXPECT_TRUE(p->active());
            EXPECT_TRUE(p->processing());
            EXPECT_NE(p->process(b.inPtr.data(), b.outPtr.data(), kFrames), CLAP_PROCESS_ERROR);
            p->stop();
            EXPECT_FALSE(p->active());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zam, ClapThirdPartyTest,
                         ::testing::Values(THIRD_PARTY_CLAP_EQ, THIRD_PARTY_CLAP_COMP));

TEST(ClapHostTest, ReadsTheLatencyOfAPlugInThatHasOne) {
    auto plugin = loaded(THIRD_PARTY_CLAP_MAXIMISER);
    ASSERT_NE(plugin, nullptr);
    EXPECT_FALSE(plugin->latency());  // asked only while active: the host keeps that rule
    EXPECT_EQ(plugin->calls(HostCall::ruleBroken).size(), 1u);
    std::string error;
    ASSERT_TRUE(plugin->start(44100.0, kFrames, &error)) << error;
    const auto latency = plugin->latency();
    ASSERT_TRUE(latency);
    EXPECT_GT(*latency, 0u);
}

TEST(ClapHostTest, KeepsTheThreadAndLifeCycleRulesAndSaysWhichWereBroken) {
    auto plugin = loaded(THIRD_PARTY_CLAP_EQ);
    ASSERT_NE(plugin, nullptr);
    // The extension is fetched through the host struct, the way a plug-in does it, so these
    // answers are the ones a plug-in would get.
    const auto* check = static_cast<const clap_host_thread_check_t*>(
        plugin->host()->get_extension(plugin->host(), CLAP_EXT_THREAD_CHECK));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->is_main_thread(plugin->host()));
    EXPECT_FALSE(check->is_audio_thread(plugin->host()));
    Buffers b(*plugin);

    // Each broken rule is refused and logged: the plug-in never sees the call.
    const size_t before = plugin->calls(HostCall::ruleBroken).size();
    EXPECT_EQ(plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames), CLAP_PROCESS_ERROR);
    EXPECT_FALSE(plugin->startProcessing());
    EXPECT_FALSE(plugin->activate(44100.0, 512, 64));
    EXPECT_FALSE(plugin->active());
    // Starts at 1 so that the 0 of a refused call can be told from a thread that stored nothing.
    uint32_t count = 1;
    std::thread other([&] { count = plugin->parameterCount(); });
    other.join();
    EXPECT_EQ(count, 0u);
    const auto broken = plugin->calls(HostCall::ruleBroken);
    ASSERT_EQ(broken.size(), before + 4);
    EXPECT_NE(broken[before].text.find("process: not processing"), std::string::npos);
    EXPECT_NE(broken[before + 2].text.find("activate: frame bounds 512 to 64"), std::string::npos);
    EXPECT_EQ(broken[before + 3].thread, claphost::Thread::other);

    // The audio thread is whichever thread processes; the main thread stays the creator.
    std::string error;
    // Only activate is called here, not start, because startProcessing has to come from the audio
    // thread created below.
    ASSERT_TRUE(plugin->activate(44100.0, 1, kFrames, &error)) << error;
    // Both flags start opposite to what is expected, so the checks fail if the thread does not set
    // them.
    bool audioThere = false, mainThere = true;
    std::thread audio([&] {
        plugin->startProcessing();
        plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames);
        audioThere = check->is_audio_thread(plugin->host());
        mainThere = check->is_main_thread(plugin->host());
        plugin->stopProcessing();
    });
    audio.join();
    EXPECT_TRUE(audioThere);
    EXPECT_FALSE(mainThere);
    EXPECT_FALSE(check->is_audio_thread(plugin->host()));
    EXPECT_EQ(plugin->calls(HostCall::ruleBroken).size(), before + 4);

    // Let through, a broken rule reaches the plug-in and is still logged.
    plugin->setRules(Plugin::Rules::letThrough);
    // The first call is in order and ends the activation; the second is the one that breaks the
    // rule.
    plugin->deactivate();
    plugin->deactivate();
    EXPECT_FALSE(plugin->active());
    EXPECT_EQ(plugin->calls(HostCall::ruleBroken).back().text, "deactivate: not active");
}

TEST(ClapHostTest, FindsALibraryInAFolderByThePlugInsId) {
    std::string error;
    // Loaded by its path first, just to learn the id that the folder search is then given.
    auto comp = loaded(THIRD_PARTY_CLAP_COMP);
    ASSERT_NE(comp, nullptr);
    const std::string folder = BRAKVANE_THIRD_PARTY_CLAP_DIR;
    auto found = Plugin::load(folder, &error, nullptr, comp->descriptor().id);
    ASSERT_NE(found, nullptr) << error;
    EXPECT_EQ(found->module().path(), folder + "/ZamComp.clap");
    EXPECT_EQ(found->descriptor().id, comp->descriptor().id);
    const std::vector<std::string> files = claphost::clapFiles(folder);
    EXPECT_NE(std::find(files.begin(), files.end(), THIRD_PARTY_CLAP_EQ), files.end());
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
}

TEST(ClapHostTest, ReportsWhatIsWrongWithAPath) {
    Dl_info math{};
    // Yields the path of the library that holds cos: a real file that can be loaded but is no
    // plug-in. The cast picks the double overload, without which the address would be ambiguous.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&cos)), &math), 0);
    const struct {
        std::string path, id;
        LoadFailure failure;
        const char* says;
    } cases[] = {
        {"/nonexistent/X.clap", "", LoadFailure::notFound, "no such file"},
        {math.dli_fname, "", LoadFailure::noEntry, "no CLAP entry"},  // loads, but no entry
        {THIRD_PARTY_CLAP_EQ, "com.example.none", LoadFailure::noPlugin, "com.example.none"},
        {BRAKVANE_THIRD_PARTY_CLAP_DIR, "com.example.none", LoadFailure::notFound,
         "no CLAP library in the folder offers com.example.none"},
    };
    for (const auto& c : cases) {
        // The folder's libraries, which we did not write, are entered in the search.
        std::optional<testing_support::LeaksNotJudged> theirs;
        if (c.path == BRAKVANE_THIRD_PARTY_CLAP_DIR) theirs.emplace();
        std::string error;
        // Starts as none, which no case expects, so a load that leaves the reason unset fails the
        // check.
        LoadFailure why = LoadFailure::none;
        EXPECT_EQ(Plugin::load(c.path, &error, &why, c.id), nullptr) << c.path;
        EXPECT_EQ(why, c.failure) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_TRUE(claphost::isClapPath(THIRD_PARTY_CLAP_EQ));
    EXPECT_TRUE(claphost::isClapPath(std::string(THIRD_PARTY_CLAP_EQ) + "/"));
    EXPECT_FALSE(claphost::isClapPath(math.dli_fname));
}

}  // namespace
