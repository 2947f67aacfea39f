// The plug-in's state and presets through the built library: the record saved and restored whole
// through streams that hand over a few bytes a call, while processing too, records refused, and
// the 16 programs found through the preset discovery factory (under its id and its draft's) and
// loaded through the preset-load extension as the VST 2 plug-in's program changes.
#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ClapFixture.h"
#include "ClapRenders.h"
#include "Identity.h"
#include "ParameterTable.h"

namespace claptest {
namespace {

using StateTest = ClapTest;
using PresetTest = ClapTest;

std::vector<double> valuesOf(const Instance& plugin) {
    std::vector<double> values;
    for (int32_t i = 0; i < kNumParams; ++i)
        if (kParameters[i].symbol && kParameters[i].kind == ParameterKind::user)
            values.push_back(plugin.value(static_cast<clap_id>(i)));
    return values;
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

Instance::Block blockOf(const Stereo& in, Stereo& out, int64_t at, uint32_t frames) {
    Instance::Block b;
    b.in[0] = &in.l[at];
    b.in[1] = &in.r[at];
    b.out[0] = &out.l[at];
    b.out[1] = &out.r[at];
    b.frames = frames;
    return b;
}

TEST_F(StateTest, ARecordSavedIsRestoredWhole) {
    InputEvents settings;
    settings.param(0, kFreq, 0.3);
    settings.param(0, kBeat, 4.0);
    settings.param(0, kRelease, 1.7);
    plugin->flush(&settings, nullptr);
    const std::vector<uint8_t> saved = plugin->save();
    ASSERT_FALSE(saved.empty());

    for (uint64_t chunk : {uint64_t{1}, uint64_t{7}, uint64_t{0}}) {  // 0: all that is asked
        SCOPED_TRACE(chunk);
        Instance other(module, host);
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE(other.load(saved, chunk));
        EXPECT_EQ(valuesOf(other), valuesOf(*plugin));
        EXPECT_EQ(other.value(kRelease), static_cast<double>(1.7f));
        EXPECT_EQ(other.value(kBeat), 4.0);
        EXPECT_EQ(other.save(), saved) << "nothing lost or added";
    }
    const claphost::OutputStream failing({0, 0});  // every write fails
    EXPECT_FALSE(
        plugin->ext<clap_plugin_state_t>(CLAP_EXT_STATE)->save(plugin->plugin(), failing.stream()));
}

TEST_F(StateTest, RecordsCutShortLongerOrOfAnotherKindAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> good = plugin->save();
    InputEvents settings;
    settings.param(0, kQ, 0.8);
    plugin->flush(&settings, nullptr);
    const std::vector<double> before = valuesOf(*plugin);
    std::vector<uint8_t> longer = good, shorter = good, other = good;
    longer.push_back(0);
    shorter.pop_back();
    other[0] ^= 0xFF;
    const std::map<std::string, std::vector<uint8_t>> cases = {
        {"empty", {}}, {"longer", longer}, {"shorter", shorter}, {"another kind", other}};
    for (const auto& [name, bytes] : cases) {
        EXPECT_FALSE(plugin->load(bytes)) << name;
        EXPECT_EQ(valuesOf(*plugin), before) << name;
    }
    const claphost::InputStream failing(good, {0, 0});  // every read fails
    EXPECT_FALSE(
        plugin->ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(plugin->plugin(), failing.stream()));
    EXPECT_EQ(host.count("rescan 1"), 0) << "nothing to tell the host";
}

// A state loaded while the audio thread processes is the host's to read at once, and the effect's
// from the next block on: the render is the VST 2 plug-in's with the state's values set there.
TEST_F(StateTest, AStateLoadedWhileProcessingIsHeardFromTheNextBlock) {
    Instance source(module, host);
    InputEvents settings;
    settings.param(0, kOutputVolume, 0.2);
    settings.param(0, kFilterType, 2.0);
    source.flush(&settings, nullptr);
    const std::vector<uint8_t> saved = source.save();

    ASSERT_TRUE(plugin->start());
    const Stereo in = signal(4096);
    Stereo out = in;
    for (int64_t b = 0; b < 4096; b += 512) {
        if (b == 2048) {
            host.calls.clear();
            ASSERT_TRUE(plugin->load(saved));
            EXPECT_EQ(plugin->value(kOutputVolume), static_cast<double>(0.2f)) << "at once";
            EXPECT_THAT(host.calls, ::testing::Contains("rescan 1"));
            EXPECT_THAT(host.calls, ::testing::Contains("request_flush"));
        }
        ASSERT_EQ(plugin->process(blockOf(in, out, b, 512)), CLAP_PROCESS_CONTINUE);
    }
    EXPECT_EQ(valuesOf(*plugin), valuesOf(source));
    RenderSetup setup;
    setup.transport = false;
    setup.changes = {{2048, kFilterType, 1.0f}, {2048, kOutputVolume, 0.2f}};
    EXPECT_EQ(framesThatDiffer(out, renderVst2(in, setup)), 0u);
}

// What a host's indexer is told.
struct Indexer {
    clap_preset_discovery_indexer_t clap{};
    std::vector<clap_preset_discovery_location_t> locations;
    Indexer() {
        clap.clap_version = CLAP_VERSION_INIT;
        clap.name = "tests";
        clap.indexer_data = this;
        clap.declare_location = [](const clap_preset_discovery_indexer_t* i,
                                   const clap_preset_discovery_location_t* location) {
            static_cast<Indexer*>(i->indexer_data)->locations.push_back(*location);
            return true;
        };
    }
};

struct Receiver {
    clap_preset_discovery_metadata_receiver_t clap{};
    std::vector<std::pair<std::string, std::string>> presets;  // name, key
    std::vector<std::string> plugins, creators;
    Receiver() {
        clap.receiver_data = this;
        clap.begin_preset = [](const clap_preset_discovery_metadata_receiver_t* r, const char* name,
                               const char* key) {
            self(r).presets.emplace_back(name, key);
            return true;
        };
        clap.add_plugin_id = [](const clap_preset_discovery_metadata_receiver_t* r,
                                const clap_universal_plugin_id_t* id) {
            self(r).plugins.push_back(std::string(id->abi) + " " + id->id);
        };
        clap.add_creator = [](const clap_preset_discovery_metadata_receiver_t* r,
                              const char* creator) { self(r).creators.push_back(creator); };
    }
    static Receiver& self(const clap_preset_discovery_metadata_receiver_t* r) {
        return *static_cast<Receiver*>(r->receiver_data);
    }
};

TEST_F(PresetTest, TheProgramsAreFoundInsideThePluginUnderBothFactoryIds) {
    const auto* factory = static_cast<const clap_preset_discovery_factory_t*>(
        module.entry()->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(module.entry()->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT), factory);
    ASSERT_EQ(factory->count(factory), 1u);
    const clap_preset_discovery_provider_descriptor_t* d = factory->get_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);

    Indexer indexer;
    EXPECT_EQ(factory->create(factory, &indexer.clap, "another provider"), nullptr);
    const clap_preset_discovery_provider_t* provider =
        factory->create(factory, &indexer.clap, d->id);
    ASSERT_NE(provider, nullptr);
    ASSERT_TRUE(provider->init(provider));
    ASSERT_EQ(indexer.locations.size(), 1u);
    const clap_preset_discovery_location_t& location = indexer.locations[0];
    EXPECT_EQ(location.kind, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
    EXPECT_EQ(location.location, nullptr);
    EXPECT_EQ(location.flags, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));

    Receiver receiver;
    ASSERT_TRUE(provider->get_metadata(provider, location.kind, nullptr, &receiver.clap));
    auto vst2 = testing_support::loadPlugin(state.path());
    ASSERT_NE(vst2, nullptr);
    ASSERT_EQ(receiver.presets.size(), static_cast<size_t>(kNumPrograms));
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        std::string name;
        ASSERT_TRUE(vst2->programNameIndexed(p, &name));
        EXPECT_EQ(receiver.presets[p], std::make_pair(name, std::to_string(p)));
    }
    EXPECT_EQ(receiver.plugins,
              std::vector<std::string>(kNumPrograms, std::string("clap ") + identity::kClapId));
    EXPECT_EQ(receiver.creators, std::vector<std::string>(kNumPrograms, identity::kVendor));
    Receiver none;
    EXPECT_FALSE(
        provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp", &none.clap));
    EXPECT_TRUE(none.presets.empty());
    provider->destroy(provider);
}

// A preset loaded is the VST 2 plug-in's program change to it: every value of the program's.
TEST_F(PresetTest, APresetLoadsItsProgram) {
    const auto* presets = plugin->ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(plugin->ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD_COMPAT), presets);
    auto vst2 = testing_support::loadPlugin(state.path());
    ASSERT_NE(vst2, nullptr);
    for (int32_t p : {9, 3, 0, 15}) {
        SCOPED_TRACE(p);
        host.calls.clear();
        ASSERT_TRUE(presets->from_location(plugin->plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                           nullptr, std::to_string(p).c_str()));
        EXPECT_THAT(host.calls,
                    ::testing::ElementsAre("rescan 1", "loaded 1 (null) " + std::to_string(p)));
        vst2->setProgram(p);
        for (int32_t i = 0; i < kNumParams; ++i) {
            if (!kParameters[i].symbol || kParameters[i].kind != ParameterKind::user) continue;
            // A program's stepped value may lie between steps: the host's is the step shown.
            if (kParameters[i].steps > 0) {
                EXPECT_EQ(
                    plugin->text(i, plugin->value(i)).rfind(trimmed(vst2->parameterDisplay(i)), 0),
                    0u)
                    << kParameters[i].id;
            } else {
                EXPECT_EQ(plugin->value(i), vst2->getParameter(i)) << kParameters[i].id;
            }
        }
    }
    const std::vector<double> before = valuesOf(*plugin);
    const std::pair<uint32_t, const char*> refused[] = {
        {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "16"},
        {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "pumpkin"},
        {CLAP_PRESET_DISCOVERY_LOCATION_FILE, "3"}};
    for (const auto& [kind, key] : refused) {
        host.calls.clear();
        EXPECT_FALSE(presets->from_location(plugin->plugin(), kind, nullptr, key)) << key;
        EXPECT_THAT(host.calls,
                    ::testing::ElementsAre("preset error " + std::to_string(kind) + " " + key));
    }
    EXPECT_EQ(valuesOf(*plugin), before);
}

// While processing, the audio thread changes the program at its next block; the host hears that
// it was loaded on its main thread afterwards. A host of 2023 offers the draft's extension alone.
TEST_F(PresetTest, APresetLoadedWhileProcessingIsHeardFromTheNextBlock) {
    host.offersPresetLoadDraftOnly = true;
    Instance clap(module, host);
    ASSERT_TRUE(clap.start());
    const auto* presets = clap.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD_COMPAT);
    const Stereo in = signal(4096);
    Stereo out = in;
    for (int64_t b = 0; b < 4096; b += 512) {
        if (b == 1024) {
            host.calls.clear();
            ASSERT_TRUE(presets->from_location(clap.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                               nullptr, "4"));
            EXPECT_THAT(host.calls, ::testing::ElementsAre("request_flush"));
        }
        ASSERT_EQ(clap.process(blockOf(in, out, b, 512)), CLAP_PROCESS_CONTINUE);
        if (b == 1024) {
            EXPECT_TRUE(host.callbackWanted);
            clap.turn();
            EXPECT_THAT(host.calls, ::testing::IsSupersetOf({"rescan 1", "loaded 1 (null) 4"}));
        }
    }
    RenderSetup setup;
    setup.transport = false;
    setup.changes = {{1024, Change::kProgram, 4.0f}};
    EXPECT_EQ(framesThatDiffer(out, renderVst2(in, setup)), 0u);
}

}  // namespace
}  // namespace claptest
