// The VST 3 host library against bundles that we did not write (Debian's zam-plugins): it must
// find the module, read the factory, create and connect the component and its controller, set
// them up and process audio with parameter changes, and round-trip their states.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SteadyTransport.h"
#include "Vst3Plugin.h"

namespace {

using vst3host::LoadFailure;
using vst3host::Plugin;

constexpr int32_t kFrames = 512;

// Stereo buffers of one block, the outputs filled with a value no plug-in writes.
struct Buffers {
    explicit Buffers(int32_t frames = kFrames)
        : in(2, std::vector<float>(frames)), out(2, std::vector<float>(frames, 99.0f)) {
        for (auto& c : in)
            for (int32_t i = 0; i < frames; ++i) c[i] = 0.5f * std::sin(i * 0.05f);
        for (auto& c : in) inPtr.push_back(c.data());
        for (auto& c : out) outPtr.push_back(c.data());
    }
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtr, outPtr;
};

std::unique_ptr<Plugin> started(const char* path) {
    std::string error;
    auto plugin = Plugin::load(path, &error);
    EXPECT_NE(plugin, nullptr) << error << " (zam-plugins is installed by the test script)";
    if (!plugin) return nullptr;
    EXPECT_TRUE(plugin->prepare(44100.0, kFrames, &error)) << error;
    EXPECT_TRUE(plugin->start(&error)) << error;
    return plugin;
}

class Vst3ThirdPartyTest : public ::testing::TestWithParam<const char*> {};

TEST_P(Vst3ThirdPartyTest, DescribesItsEffectClassAndParameters) {
    std::string error;
    auto plugin = Plugin::load(GetParam(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    const vst3host::ClassInfo& info = plugin->classInfo();
    EXPECT_EQ(info.category, vst3::kAudioEffectClass);
    EXPECT_FALSE(info.name.empty());
    EXPECT_NE(info.subCategories.find("Fx"), std::string::npos) << info.subCategories;
    EXPECT_FALSE(plugin->module().classes().empty());
    EXPECT_GE(plugin->mainChannels(vst3::kOutput), 1);
    // Its programs: a list, and the parameter that selects them.
    EXPECT_GT(plugin->programCount(), 0);
    EXPECT_EQ(plugin->programNames().size(), static_cast<size_t>(plugin->programCount()));
    EXPECT_TRUE(plugin->programParameter());

    const int32_t count = plugin->parameterCount();
    ASSERT_GT(count, 0);
    for (int32_t i = 0; i < count; ++i) {
        const auto p = plugin->parameterInfo(i);
        ASSERT_TRUE(p) << i;
        EXPECT_FALSE(plugin->parameterTitle(i).empty()) << i;
        EXPECT_EQ(plugin->parameterIndex(p->id), i);
        EXPECT_GE(p->defaultNormalizedValue, 0.0);
        EXPECT_LE(p->defaultNormalizedValue, 1.0);
        if (!(p->flags & vst3::ParameterInfo::kIsReadOnly)) {
            EXPECT_NEAR(plugin->parameter(p->id), p->defaultNormalizedValue, 1e-6) << i;
        }
    }
}

TEST_P(Vst3ThirdPartyTest, ProcessesASignalWithTransportAndParameterChanges) {
    auto plugin = started(GetParam());
    ASSERT_NE(plugin, nullptr);
    const vsthost::SteadyTransport transport{44100.0, 120.0, 1, true};
    // A change of every writable parameter to its own default, at an offset inside the block.
    for (int32_t i = 0; i < plugin->parameterCount(); ++i) {
        const auto p = plugin->parameterInfo(i);
        if (!(p->flags & vst3::ParameterInfo::kIsReadOnly)) {
            EXPECT_TRUE(plugin->inputChanges().add(p->id, 100, p->defaultNormalizedValue));
        }
    }
    Buffers b;
    double energy = 0.0;
    for (int block = 0; block < 8; ++block) {
        const VstTimeInfo time = transport.at(block * kFrames);
        plugin->setTransport(&time);
        ASSERT_EQ(plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames), vst3::kResultOk);
        EXPECT_EQ(plugin->inputChanges().getParameterCount(), 0);  // handed over once
        // The plug-in's own channels: zam-plugins keep their mono buses when offered stereo.
        for (int32_t c = 0; c < plugin->mainChannels(vst3::kOutput); ++c)
            for (float v : b.out[c]) {
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_NE(v, 99.0f);  // every sample was written
                energy += v * v;
            }
    }
    EXPECT_GT(energy, 0.0);
}

TEST_P(Vst3ThirdPartyTest, StateRoundTripsThroughBothComponents) {
    auto plugin = started(GetParam());
    ASSERT_NE(plugin, nullptr);
    std::vector<uint8_t> original;
    ASSERT_TRUE(plugin->componentState(&original));

    // A writable continuous parameter moved far from where it stands, played into the processor.
    vst3::ParamID moved = vst3::kNoParamId;
    double from = 0.0;
    for (int32_t i = 0; i < plugin->parameterCount() && moved == vst3::kNoParamId; ++i) {
        const auto p = plugin->parameterInfo(i);
        if (p->flags & (vst3::ParameterInfo::kIsReadOnly | vst3::ParameterInfo::kIsHidden))
            continue;
        moved = p->id;
        from = plugin->parameter(p->id);
    }
    ASSERT_NE(moved, vst3::kNoParamId);
    const double to = from < 0.5 ? 0.9 : 0.1;
    plugin->setParameter(moved, to);
    Buffers b;
    plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames);
    std::vector<uint8_t> changed;
    ASSERT_TRUE(plugin->componentState(&changed));
    EXPECT_NE(changed, original);

    ASSERT_EQ(plugin->setComponentState(original), vst3::kResultOk);
    std::vector<uint8_t> restored;
    ASSERT_TRUE(plugin->componentState(&restored));
    EXPECT_EQ(restored, original);
    // The controller was handed the same state: it shows the old value again.
    EXPECT_NEAR(plugin->parameter(moved), from, 1e-3);

    std::vector<uint8_t> controller;
    if (plugin->controllerState(&controller)) {
        EXPECT_EQ(plugin->setControllerState(controller), vst3::kResultOk);
    }
}

TEST_P(Vst3ThirdPartyTest, AProgramSelectedReachesTheProcessorWithTheNextBlock) {
    auto plugin = started(GetParam());
    ASSERT_NE(plugin, nullptr);
    ASSERT_GT(plugin->programCount(), 1);
    Buffers b;
    plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames);
    std::vector<uint8_t> first;
    ASSERT_TRUE(plugin->componentState(&first));
    ASSERT_TRUE(plugin->setProgram(1));
    EXPECT_EQ(plugin->program(), 1);
    EXPECT_FALSE(plugin->setProgram(plugin->programCount()));
    // zam-plugins load a program in the controller and ask the host to read every value again
    // (restartComponent): the host hands those values to the processor.
    EXPECT_EQ(plugin->flush(), vst3::kResultOk);
    plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames);
    std::vector<uint8_t> second;
    ASSERT_TRUE(plugin->componentState(&second));
    EXPECT_NE(second, first);
    bool restarted = false;
    for (const vst3host::HostCall& c : plugin->calls())
        restarted = restarted || (c.kind == vst3host::HostCall::restartComponent &&
                                  (c.id & vst3::kParamValuesChanged));
    EXPECT_TRUE(restarted);
}

TEST_P(Vst3ThirdPartyTest, ActivationCyclesAndInstancesOfOneModule) {
    std::string error;
    auto module = vst3host::Module::load(GetParam(), &error);
    ASSERT_NE(module, nullptr) << error;
    const vst3host::ClassInfo* effect = module->firstOf(vst3::kAudioEffectClass);
    ASSERT_NE(effect, nullptr);
    auto first = Plugin::create(module, *effect, &error);
    ASSERT_NE(first, nullptr) << error;
    std::vector<std::unique_ptr<Plugin>> more;
    for (int i = 0; i < 4; ++i) {
        more.push_back(Plugin::create(module, *effect, &error));
        ASSERT_NE(more.back(), nullptr) << error;
    }
    module.reset();  // the instances hold it
    Buffers b;
    for (auto* p : {first.get(), more[0].get(), more[3].get()}) {
        ASSERT_TRUE(p->prepare(48000.0, kFrames, &error)) << error;
        for (int cycle = 0; cycle < 3; ++cycle) {
            ASSERT_TRUE(p->start(&error)) << error;
            EXPECT_EQ(p->process(b.inPtr.data(), b.outPtr.data(), kFrames), vst3::kResultOk);
            p->stop();
            EXPECT_FALSE(p->active());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zam, Vst3ThirdPartyTest,
                         ::testing::Values(THIRD_PARTY_VST3_EQ, THIRD_PARTY_VST3_COMP));

TEST(Vst3HostTest, TakesTheModuleFileAsItsBundle) {
    const std::string module = vst3host::modulePath(THIRD_PARTY_VST3_EQ);
    EXPECT_NE(module.find("/Contents/"), std::string::npos) << module;
    EXPECT_EQ(vst3host::modulePath(module), module);
    std::string error;
    auto plugin = Plugin::load(module, &error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_EQ(plugin->module().path(), module);
    EXPECT_TRUE(vst3host::isVst3Path(THIRD_PARTY_VST3_EQ));
    EXPECT_TRUE(vst3host::isVst3Path(std::string(THIRD_PARTY_VST3_EQ) + "/"));
    EXPECT_FALSE(vst3host::isVst3Path(module));
}

TEST(Vst3HostTest, ReportsWhatIsWrongWithAPath) {
    Dl_info math{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&cos)), &math), 0);
    const struct {
        std::string path;
        LoadFailure failure;
        const char* says;
    } cases[] = {
        {"/nonexistent/X.vst3", LoadFailure::notFound, "no module at"},
        {math.dli_fname, LoadFailure::noEntry, "no VST 3 entry"},  // loads, but no factory
    };
    for (const auto& c : cases) {
        std::string error;
        LoadFailure why = LoadFailure::none;
        EXPECT_EQ(Plugin::load(c.path, &error, &why), nullptr) << c.path;
        EXPECT_EQ(why, c.failure) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
