// The host library against plug-ins that we did not write (Debian's zam-plugins): it must find
// their entry, answer their requests, and give each the channels it announces.
#include <dlfcn.h>

#include <cmath>
#include <vector>

#include "TestSupport.h"

namespace {

class ThirdPartyTest : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(ThirdPartyTest, LoadsAndProcessesABlockWithItsOwnChannelCounts) {
    std::string error;
    auto plugin = vsthost::Plugin::load(GetParam(), &error);
    ASSERT_NE(plugin, nullptr) << error << " (zam-plugins is installed by the test script)";
    EXPECT_FALSE(plugin->effectName().empty() && plugin->productString().empty());
    const int32_t ins = plugin->numInputs(), outs = plugin->numOutputs();
    ASSERT_GT(outs, 0);

    plugin->timeInfo = testing_support::hostTime;
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(512);
    plugin->open();
    plugin->resume();

    const int frames = 512;
    std::vector<std::vector<float>> in(ins, std::vector<float>(frames)),
        out(outs, std::vector<float>(frames, 99.0f));
    for (auto& channel : in)
        for (int i = 0; i < frames; ++i) channel[i] = 0.5f * std::sin(i * 0.05f);
    std::vector<float*> inPtr, outPtr;
    for (auto& c : in) inPtr.push_back(c.data());
    for (auto& c : out) outPtr.push_back(c.data());

    for (int block = 0; block < 8; ++block)
        plugin->processReplacing(inPtr.data(), outPtr.data(), frames);

    double energy = 0.0;
    for (auto& channel : out)
        for (float v : channel) {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_NE(v, 99.0f);  // every sample was written
            energy += v * v;
        }
    EXPECT_GT(energy, 0.0);
    plugin->suspend();
}

INSTANTIATE_TEST_SUITE_P(Zam, ThirdPartyTest, ::testing::Values(THIRD_PARTY_EQ, THIRD_PARTY_COMP));

TEST(HostLibraryTest, ReportsWhatIsWrongWithABinary) {
    std::string error;
    EXPECT_EQ(vsthost::Plugin::load("/nonexistent/plugin.so", &error), nullptr);
    EXPECT_NE(error.find("/nonexistent/plugin.so"), std::string::npos);
    error.clear();
    Dl_info math{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&cos)), &math), 0);
    EXPECT_EQ(vsthost::Plugin::load(math.dli_fname, &error), nullptr);  // loads, but no entry
    EXPECT_NE(error.find("no VST 2 entry"), std::string::npos) << error;
}
