// The library through its one export as a host meets it: the entry and its factories, the one
// descriptor, instances made and refused, and the extensions an instance offers.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ClapFixture.h"
#include "Identity.h"

namespace claptest {
namespace {

using ModuleTest = ClapTest;

TEST_F(ModuleTest, TheEntryHandsOutThePluginFactoryAndThePresetDiscoveryFactory) {
    const clap_plugin_entry_t* entry = module.entry();
    EXPECT_EQ(entry->clap_version.major, 1u);
    EXPECT_TRUE(clap_version_is_compatible(entry->clap_version));
    EXPECT_NE(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    const void* presets = entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID);
    EXPECT_NE(presets, nullptr);
    // Compared by pointer: the older id must be an alias of the very same factory, not a second
    // one of its own.
    EXPECT_EQ(entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT), presets)
        << "the draft's id, which hosts of 2023 ask for";
    // An id the library does not serve and a null id both get a null answer, so a null must be
    // caught before the id is compared as a string.
    EXPECT_EQ(entry->get_factory("clap.plugin-state-converter-factory/1"), nullptr);
    EXPECT_EQ(entry->get_factory(nullptr), nullptr);

    // init and deinit may come more than once, and the factory serves all along.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(entry->init(module.path().c_str()));
    // Three inits are matched by three deinits, which leaves the one init that the Module made
    // when it opened the library. The count goes 1, 4, 1, so the factory must still make an
    // instance; a deinit that tore everything down at its first call would fail here.
    for (int i = 0; i < 3; ++i) entry->deinit();
    Instance again(module, host);
    EXPECT_TRUE(again.ok());
}

TEST_F(ModuleTest, OneDescriptorWithTheIdNameVendorVersionDescriptionAndFeatures) {
    const clap_plugin_factory_t* factory = module.factory();
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    // With a count of 1 the only valid index is 0, so 1 is the first one out of range.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
    // The id, name and vendor are spelled out here, while the version and description come from
    // Identity.h. A changed id therefore fails even where the constant changed with it; sessions
    // refer to a plug-in by its id.
    EXPECT_STREQ(d->id, "com.velmoran.filter");
    EXPECT_STREQ(d->name, "filter");
    EXPECT_STREQ(d->vendor, "Velmoran");
    EXPECT_STREQ(d->version, identity::kVersion);
    EXPECT_STREQ(d->description, identity::kClapDescription);
    for (const char* text : {d->url, d->manual_url, d->support_url}) {
        ASSERT_NE(text, nullptr) << "hosts read these without asking";
    }
    std::vector<std::string> features;
    // The list of features ends with a null pointer, which is what stops this loop.
    for (const char* const* f = d->features; *f; ++f) features.push_back(*f);
    EXPECT_EQ(features,
              (std::vector<std::string>{"audio-effect", "filter", "distortion", "stereo"}));
    // The instance must point at the factory's own descriptor; an equal copy would not pass.
    EXPECT_EQ(plugin->plugin()->desc, d);
}

TEST_F(ModuleTest, AnInstanceIsMadeForItsIdAndAHostOfVersionOneOnly) {
    const clap_plugin_factory_t* factory = module.factory();
    // Each of these calls has one wrong argument and is otherwise valid, so each refusal can only
    // come from the check of that argument.
    EXPECT_EQ(factory->create_plugin(factory, host.clap(), "com.velmoran.other"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, host.clap(), nullptr), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, nullptr, identity::kClapId), nullptr);
    // A copy of the good host with nothing but its version changed. Major version 0 marks the
    // drafts before CLAP 1.0, which clap_version_is_compatible rejects.
    clap_host_t draft = *host.clap();
    draft.clap_version = {0, 26, 0};
    EXPECT_EQ(factory->create_plugin(factory, &draft, identity::kClapId), nullptr);

    // Made by hand rather than through Instance, which would call init itself and leave no first
    // call to test. Nothing owns p here, so the test has to destroy it.
    const clap_plugin_t* p = factory->create_plugin(factory, host.clap(), identity::kClapId);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->init(p));
    EXPECT_FALSE(p->init(p)) << "once";
    p->destroy(p);
    EXPECT_TRUE(host.calls.empty()) << "making an instance asks nothing of the host";
}

TEST_F(ModuleTest, TheExtensionsOffered) {
    const char* const offered[] = {
        CLAP_EXT_AUDIO_PORTS,      CLAP_EXT_NOTE_PORTS, CLAP_EXT_PARAMS, CLAP_EXT_STATE,
        CLAP_EXT_LATENCY,          CLAP_EXT_RENDER,     CLAP_EXT_GUI,    CLAP_EXT_TIMER_SUPPORT,
        CLAP_EXT_POSIX_FD_SUPPORT, CLAP_EXT_PRESET_LOAD};
    for (const char* id : offered) EXPECT_NE(plugin->extension(id), nullptr) << id;
    // The draft's id must lead to the same struct as the final one.
    EXPECT_EQ(plugin->extension(CLAP_EXT_PRESET_LOAD_COMPAT),
              plugin->extension(CLAP_EXT_PRESET_LOAD));
    // The last id begins with the whole of CLAP_EXT_PARAMS, so a lookup that compared only that
    // many characters would wrongly find the parameters' extension.
    for (const char* id :
         {CLAP_EXT_TAIL, CLAP_EXT_NOTE_NAME, CLAP_EXT_THREAD_CHECK, "clap.params.x"})
        EXPECT_EQ(plugin->extension(id), nullptr) << id;
    EXPECT_EQ(plugin->extension(nullptr), nullptr);
}

TEST_F(ModuleTest, OneStereoInputAndOneStereoOutputAndOneNoteInput) {
    const auto* audio = plugin->ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        ASSERT_EQ(audio->count(plugin->plugin(), input), 1u);
        clap_audio_port_info_t port{};
        ASSERT_TRUE(audio->get(plugin->plugin(), 0, input, &port));
        EXPECT_EQ(port.id, 0u);
        EXPECT_EQ(port.channel_count, 2u);
        EXPECT_EQ(port.flags, static_cast<uint32_t>(CLAP_AUDIO_PORT_IS_MAIN));
        EXPECT_STREQ(port.port_type, CLAP_PORT_STEREO);
        // in_place_pair holds the id of a port in the other direction. Both ports have id 0, so
        // the input names the output and the output names the input.
        EXPECT_EQ(port.in_place_pair, 0u) << "the outputs may be the inputs' buffers";
        EXPECT_FALSE(audio->get(plugin->plugin(), 1, input, &port));
    }
    const auto* notes = plugin->ext<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_EQ(notes->count(plugin->plugin(), true), 1u);
    EXPECT_EQ(notes->count(plugin->plugin(), false), 0u);
    clap_note_port_info_t port{};
    ASSERT_TRUE(notes->get(plugin->plugin(), 0, true, &port));
    EXPECT_EQ(port.supported_dialects,
              static_cast<uint32_t>(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ(port.preferred_dialect, static_cast<uint32_t>(CLAP_NOTE_DIALECT_MIDI));
    EXPECT_FALSE(notes->get(plugin->plugin(), 0, false, &port));
}

TEST_F(ModuleTest, NoLatencyAndTheSameSoundOfflineAndInRealTime) {
    // Started first because CLAP lets a host ask for the latency only of an active plug-in.
    ASSERT_TRUE(plugin->start(48000.0, 256));
    EXPECT_EQ(plugin->ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY)->get(plugin->plugin()), 0u);
    const auto* render = plugin->ext<clap_plugin_render_t>(CLAP_EXT_RENDER);
    EXPECT_FALSE(render->has_hard_realtime_requirement(plugin->plugin()));
    EXPECT_TRUE(render->set(plugin->plugin(), CLAP_RENDER_OFFLINE));
    EXPECT_TRUE(render->set(plugin->plugin(), CLAP_RENDER_REALTIME));
}

TEST_F(ModuleTest, ActivationTakesAPositiveRateAndFrameBoundsInOrder) {
    const clap_plugin_t* p = plugin->plugin();
    // The edges that are taken: equal bounds, a minimum of 0, and a maximum of 2147483648, which
    // would turn negative in a signed 32-bit integer. Refused are a minimum above the maximum, a
    // maximum of 0, and a rate that is not positive. NAN has its own case because a test such as
    // rate <= 0 is false for it and would let it in.
    const struct {
        double rate;
        uint32_t min, max;
        bool taken;
    } cases[] = {{44100.0, 1, 512, true},     {48000.0, 512, 512, true}, {96000.0, 0, 4096, true},
                 {8000.0, 1, 1u << 31, true}, {44100.0, 64, 32, false},  {44100.0, 0, 0, false},
                 {0.0, 1, 512, false},        {-48000.0, 1, 512, false}, {NAN, 1, 512, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.min) + ".." +
                     std::to_string(c.max));
        ASSERT_EQ(p->activate(p, c.rate, c.min, c.max), c.taken);
        if (!c.taken) continue;
        // The same arguments were taken a moment ago, so only the active state can be the reason
        // for this refusal.
        EXPECT_FALSE(p->activate(p, c.rate, c.min, c.max)) << "active already";
        // Without this the next case would find the plug-in active and be refused whatever its
        // values.
        p->deactivate(p);
    }
}

}  // namespace
}  // namespace claptest
