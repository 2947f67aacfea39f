// The LV2 plug-in's state as hosts save and restore it through Debian's lilv: jalv restores the
// state and then writes the saved port values, Ardour 7.3 writes the port values of its session
// first and restores the state after them, and either may run the plug-in in between. Whatever
// the order, a reopened plug-in sounds as the one that was saved, also after Sens and Sync were
// changed from the host's own controls, which leaves the ports of what they set (attack, release,
// the LFO's rate and multiple) older than the effect.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Adapter.h"
#include "Identity.h"
#include "Ports.h"
#include "StateRecord.h"
#include "TestSupport.h"

namespace lv2test {
namespace {

constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 512;

// A host's URID map with its unmap, which lilv needs to write a state as text.
class Urids {
public:
    LV2_URID map(const char* uri) {
        auto found = ids_.find(uri);
        if (found != ids_.end()) return found->second;
        uris_.emplace_back(uri);
        return ids_[uri] = static_cast<LV2_URID>(uris_.size());
    }
    const char* unmap(LV2_URID id) const {
        return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr;
    }
    LV2_URID_Map mapFeature{this, [](LV2_URID_Map_Handle h, const char* uri) {
                                return static_cast<Urids*>(h)->map(uri);
                            }};
    LV2_URID_Unmap unmapFeature{this, [](LV2_URID_Unmap_Handle h, LV2_URID id) {
                                    return static_cast<const Urids*>(h)->unmap(id);
                                }};

private:
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
};

// One instance with every port connected: the control ports to values a host holds, the audio
// to buffers of a block.
struct Plugin {
    LilvInstance* instance = nullptr;
    std::vector<float> ports = std::vector<float>(lv2ports::kNumPorts, 0.0f);
    std::vector<float> audio[4];

    ~Plugin() {
        if (!instance) return;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    float& port(int32_t parameter) { return ports[lv2ports::portOf(parameter)]; }
    const LV2_State_Interface* state() const {
        return static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    }
};

// A state's one property as a host hands it back, or not at all.
struct Stored {
    bool present = true;
    std::vector<uint8_t> bytes;
    LV2_URID key = 0, type = 0;
};

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_STATE_HOME", dumps.path().c_str(), 1);  // the effect's dump file
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, BRAKVANE_LV2_BUNDLE "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world, identity::kLv2Uri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override { lilv_world_free(world); }

    // A new instance whose ports hold the bundle's defaults, run once with no frames.
    std::unique_ptr<Plugin> open(bool withMap = true) {
        auto p = std::make_unique<Plugin>();
        const LV2_Feature mapFeature = {LV2_URID__map, &urids.mapFeature};
        const LV2_Feature* features[] = {withMap ? &mapFeature : nullptr, nullptr};
        p->instance = lilv_plugin_instantiate(plugin, kRate, features);
        EXPECT_NE(p->instance, nullptr);
        if (!p->instance) return nullptr;
        std::vector<float> defaults(lv2ports::kNumPorts);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        for (uint32_t port = lv2ports::kFirstControl; port < lv2ports::kEndOfControls; ++port) {
            p->ports[port] = defaults[port];
            lilv_instance_connect_port(p->instance, port, &p->ports[port]);
        }
        for (uint32_t c = 0; c < 4; ++c) {
            p->audio[c].assign(kBlock, 0.0f);
            lilv_instance_connect_port(p->instance, c, p->audio[c].data());
        }
        lilv_instance_activate(p->instance);
        lilv_instance_run(p->instance, 0);
        return p;
    }

    // The host's controls set these ports, each then taking effect in a run of no frames.
    static void turn(Plugin& p, std::initializer_list<std::pair<int32_t, float>> changes) {
        for (const auto& [parameter, value] : changes) {
            p.port(parameter) = value;
            lilv_instance_run(p.instance, 0);
        }
    }

    // The state as lilv saves it, with the port values the host holds, written out as the text
    // of a state file and read back.
    LilvState* save(Plugin& p) {
        std::pair<StateTest*, Plugin*> from{this, &p};
        LilvState* state = lilv_state_new_from_instance(
            plugin, p.instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
            [](const char* symbol, void* user, uint32_t* size, uint32_t* type) -> const void* {
                auto* host = static_cast<std::pair<StateTest*, Plugin*>*>(user);
                const int32_t port = host->first->portOf(symbol);
                *size = sizeof(float);
                *type = host->first->urids.map(LV2_ATOM__Float);
                return port >= 0 ? &host->second->ports[port] : nullptr;
            },
            &from, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        if (!state) return nullptr;
        char* text = lilv_state_to_string(world, &urids.mapFeature, &urids.unmapFeature, state,
                                          "urn:test:state", nullptr);
        lilv_state_free(state);
        LilvState* read = lilv_state_new_from_string(world, &urids.mapFeature, text);
        lilv_free(text);
        return read;
    }

    // The port values of a state, written into the host's ports as jalv and Ardour do.
    static void writePorts(const LilvState* state, Plugin& p, StateTest* self) {
        std::pair<StateTest*, Plugin*> to{self, &p};
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* user, const void* value, uint32_t size, uint32_t) {
                auto* target = static_cast<std::pair<StateTest*, Plugin*>*>(user);
                const int32_t port = target->first->portOf(symbol);
                if (port >= 0 && size == sizeof(float))
                    std::memcpy(&target->second->ports[port], value, sizeof(float));
            },
            &to);
    }

    int32_t portOf(const char* symbol) const {
        for (int32_t i = 0; i < kNumParams; ++i)
            if (lv2ports::isControlInput(i) && std::strcmp(kParameters[i].symbol, symbol) == 0)
                return static_cast<int32_t>(lv2ports::portOf(i));
        return -1;
    }

    // The state record the plug-in saves now.
    std::vector<uint8_t> record(Plugin& p) {
        std::vector<uint8_t> bytes;
        const LV2_State_Interface* iface = p.state();
        if (!iface) return bytes;
        iface->save(
            lilv_instance_get_handle(p.instance),
            [](LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
                auto* out = static_cast<std::vector<uint8_t>*>(h);
                const auto* b = static_cast<const uint8_t*>(value);
                out->assign(b, b + size);
                return LV2_STATE_SUCCESS;
            },
            &bytes, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return bytes;
    }
    state_record::State recordState(Plugin& p) {
        const std::vector<uint8_t> bytes = record(p);
        state_record::State s;
        EXPECT_TRUE(state_record::read(bytes.data(), bytes.size(), &s));
        return s;
    }

    // The restore of one property as a host hands it over.
    LV2_State_Status restoreFrom(Plugin& p, const Stored& stored) {
        return p.state()->restore(
            lilv_instance_get_handle(p.instance),
            [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
               uint32_t* flags) -> const void* {
                const auto* s = static_cast<const Stored*>(h);
                if (!s->present || key != s->key) return nullptr;
                *size = s->bytes.size();
                *type = s->type;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return s->bytes.data();
            },
            const_cast<Stored*>(&stored), 0, nullptr);
    }

    // The session: the LFO's rate and multiple, the attack and the release moved, then
    // Sync switched (on and off, each of which puts the LFO back to 0.125 and x1 in the effect,
    // not in the ports) and Sens turned (which sets attack and release in the effect alone), with
    // the free-running LFO as the modulation and the filter heard from the start (program 0 plays
    // the scramble's empty bar in its place).
    static void turnSession(Plugin& p) {
        turn(p, {{kScrambleWet, 0.0f},
                 {kModSource, 0.5f},
                 {kLfoEffect, 1.0f},
                 {kLfoRate, 0.7f},
                 {kLfoRateMultiple, 1.0f},
                 {kAttack, 0.2f},
                 {kRelease, 0.9f},
                 {kSync, 1.0f},
                 {kSync, 0.0f},
                 {kSens, 0.3f}});
    }

    // Noise and a tone in bursts through the plug-in, with the scramble's draws as the renderer
    // makes them.
    static std::vector<float> play(Plugin& p, size_t blocks) {
        std::mt19937 random{5};
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        std::vector<float> out;
        std::srand(1);
        for (size_t b = 0; b < blocks; ++b) {
            for (uint32_t i = 0; i < kBlock; ++i) {
                const size_t frame = b * kBlock + i;
                const float burst = (frame / 3000) % 2 == 0 ? 1.0f : 0.2f;
                p.audio[0][i] = burst * noise(random);
                p.audio[1][i] = burst * (0.4f * static_cast<float>(std::sin(0.01 * frame)));
            }
            lilv_instance_run(p.instance, kBlock);
            for (uint32_t i = 0; i < kBlock; ++i)
                for (int c = 2; c < 4; ++c) out.push_back(p.audio[c][i]);
        }
        return out;
    }

    testing_support::TempDir dumps;
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    Urids urids;
};

enum class Order {
    stateThenPorts,          // jalv: lilv restores the state, then writes the saved port values
    portsThenState,          // Ardour 7.3: the session's port values, then the state, then run
    portsRunThenState,       // the port values taken in a run before the state is restored
    stateAloneWithDefaults,  // a host that leaves its ports at the defaults
};

struct OrderCase {
    const char* name;
    Order order;
};

class ReopenOrder : public StateTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ReopenOrder, SoundsAsTheSavedPlugInAndHoldsItsValues) {
    auto saved = open();
    ASSERT_TRUE(saved);
    turnSession(*saved);
    const state_record::State before = recordState(*saved);
    // The ports that the host saves are older than the effect: a restore through them in port
    // order would give the wrong sound.
    for (int32_t stale : {kAttack, kRelease, kLfoRate, kLfoRateMultiple})
        ASSERT_NE(saved->port(stale), before.values[stale]) << kParameters[stale].symbol;

    LilvState* state = save(*saved);
    ASSERT_NE(state, nullptr);
    auto reopened = open();
    ASSERT_TRUE(reopened);
    switch (GetParam().order) {
        case Order::stateThenPorts:
            lilv_state_restore(state, reopened->instance, nullptr, nullptr, 0, nullptr);
            writePorts(state, *reopened, this);
            break;
        case Order::portsThenState:
            writePorts(state, *reopened, this);
            lilv_state_restore(state, reopened->instance, nullptr, nullptr, 0, nullptr);
            break;
        case Order::portsRunThenState:
            writePorts(state, *reopened, this);
            lilv_instance_run(reopened->instance, 0);
            lilv_state_restore(state, reopened->instance, nullptr, nullptr, 0, nullptr);
            break;
        case Order::stateAloneWithDefaults:
            lilv_state_restore(state, reopened->instance, nullptr, nullptr, 0, nullptr);
            break;
    }
    lilv_state_free(state);

    const std::vector<float> heard = play(*reopened, 40);
    const std::vector<float> expected = play(*saved, 40);
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], expected[i]) << "frame " << i / 2;
    EXPECT_EQ(record(*reopened), record(*saved));

    // The ports count again from their next change on.
    turn(*reopened, {{kAttack, 0.15f}});
    EXPECT_EQ(recordState(*reopened).values[kAttack], 0.15f);
}

INSTANTIATE_TEST_SUITE_P(HostsOrders, ReopenOrder,
                         ::testing::Values(OrderCase{"StateThenPorts", Order::stateThenPorts},
                                           OrderCase{"PortsThenState", Order::portsThenState},
                                           OrderCase{"PortsRunThenState", Order::portsRunThenState},
                                           OrderCase{"StateAlone", Order::stateAloneWithDefaults}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, TheSavedPortsAloneWouldNotSoundAsTheSavedPlugIn) {
    // What a reopen gave before the state: the same session's ports in port order.
    auto saved = open();
    ASSERT_TRUE(saved);
    turnSession(*saved);
    auto portsOnly = open();
    ASSERT_TRUE(portsOnly);
    portsOnly->ports = saved->ports;
    lilv_instance_run(portsOnly->instance, 0);
    EXPECT_NE(play(*portsOnly, 20), play(*saved, 20));
}

TEST_F(StateTest, TheStateIsTheRecordUnderOurKeyAsAPortableChunk) {
    auto p = open();
    ASSERT_TRUE(p);
    turn(*p, {{kQ, 0.8f}, {kSens, 0.25f}, {kMidiNoteRange, 0.3f}});
    struct Seen {
        int count = 0;
        LV2_URID key = 0, type = 0;
        uint32_t flags = 0;
        std::vector<uint8_t> bytes;
    } seen;
    ASSERT_EQ(p->state()->save(
                  lilv_instance_get_handle(p->instance),
                  [](LV2_State_Handle h, uint32_t key, const void* value, size_t size,
                     uint32_t type, uint32_t flags) {
                      auto* s = static_cast<Seen*>(h);
                      ++s->count;
                      s->key = key;
                      s->type = type;
                      s->flags = flags;
                      s->bytes.assign(static_cast<const uint8_t*>(value),
                                      static_cast<const uint8_t*>(value) + size);
                      return LV2_STATE_SUCCESS;
                  },
                  &seen, 0, nullptr),
              LV2_STATE_SUCCESS);
    EXPECT_EQ(seen.count, 1);
    EXPECT_STREQ(urids.unmap(seen.key), lv2adapter::Adapter::kStateKey);
    EXPECT_EQ(std::string(lv2adapter::Adapter::kStateKey).rfind(identity::kLv2Uri, 0), 0u);
    EXPECT_EQ(seen.type, urids.map(LV2_ATOM__Chunk));
    EXPECT_EQ(seen.flags, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    state_record::State s;
    ASSERT_TRUE(state_record::read(seen.bytes.data(), seen.bytes.size(), &s));
    EXPECT_EQ(s.program, 0);
    EXPECT_STREQ(s.name, "Scr1");
    EXPECT_EQ(s.values[kQ], 0.8f);
    EXPECT_EQ(s.values[kSens], 0.25f);
    EXPECT_EQ(s.values[kAttack], 0.25f);  // as Sens set it
    EXPECT_EQ(s.values[kRelease], 0.5f);
    EXPECT_EQ(s.values[kMidiNoteRange], 0.3f);
}

TEST_F(StateTest, WithoutUridMapNothingIsSavedOrRestored) {
    auto p = open(false);
    ASSERT_TRUE(p);
    EXPECT_NE(record(*p).size(), state_record::kSize);
    Stored any;
    any.bytes.assign(state_record::kSize, 0);
    EXPECT_EQ(restoreFrom(*p, any), LV2_STATE_ERR_NO_FEATURE);
}

// Malformed states, as a damaged session file or another plug-in's property under our key gives
// them: refused, the effect unchanged, and the ports still count at the next run.
struct Malformed {
    const char* name;
    void (*spoil)(Stored& s, Urids& u);
    LV2_State_Status status;
};

std::vector<uint8_t> goodRecord() {
    state_record::State s;
    s.program = 2;
    std::strcpy(s.name, "Kept");
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::keepsValue(i)) s.values[i] = 0.25f;
    uint8_t bytes[state_record::kSize];
    state_record::write(s, bytes);
    return {bytes, bytes + sizeof bytes};
}

class MalformedState : public StateTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedState, IsRefusedWithoutHarm) {
    auto p = open();
    ASSERT_TRUE(p);
    turn(*p, {{kMix, 0.6f}});
    const std::vector<uint8_t> before = record(*p);
    Stored s;
    s.key = urids.map(lv2adapter::Adapter::kStateKey);
    s.type = urids.map(LV2_ATOM__Chunk);
    s.bytes = goodRecord();
    GetParam().spoil(s, urids);
    EXPECT_EQ(restoreFrom(*p, s), GetParam().status);
    EXPECT_EQ(record(*p), before);
    turn(*p, {{kMix, 0.7f}});
    EXPECT_EQ(recordState(*p).values[kMix], 0.7f);
}

INSTANTIATE_TEST_SUITE_P(
    States, MalformedState,
    ::testing::Values(
        Malformed{"NoneOfOurs", [](Stored& s, Urids&) { s.present = false; }, LV2_STATE_SUCCESS},
        Malformed{"AString", [](Stored& s, Urids& u) { s.type = u.map(LV2_ATOM__String); },
                  LV2_STATE_ERR_BAD_TYPE},
        Malformed{"Short", [](Stored& s, Urids&) { s.bytes.pop_back(); }, LV2_STATE_ERR_UNKNOWN},
        Malformed{"Longer", [](Stored& s, Urids&) { s.bytes.push_back(0); }, LV2_STATE_ERR_UNKNOWN},
        Malformed{"Empty", [](Stored& s, Urids&) { s.bytes.clear(); }, LV2_STATE_ERR_UNKNOWN},
        Malformed{"AnotherMagic", [](Stored& s, Urids&) { s.bytes[0] = 'X'; },
                  LV2_STATE_ERR_UNKNOWN},
        Malformed{"ProgramSixteen", [](Stored& s, Urids&) { s.bytes[8] = 16; },
                  LV2_STATE_ERR_UNKNOWN},
        Malformed{"AValueNoNumber",
                  [](Stored& s, Urids&) {
                      const float nan = std::nanf("");
                      std::memcpy(&s.bytes[state_record::kSize - 4], &nan, 4);
                  },
                  LV2_STATE_ERR_UNKNOWN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, AGoodRecordIsAppliedWholeAsSaved) {
    auto p = open();
    ASSERT_TRUE(p);
    Stored s;
    s.key = urids.map(lv2adapter::Adapter::kStateKey);
    s.type = urids.map(LV2_ATOM__Chunk);
    s.bytes = goodRecord();
    ASSERT_EQ(restoreFrom(*p, s), LV2_STATE_SUCCESS);
    // Sync 0.25 and Sens 0.25 would set the LFO's rate to 0.125 and the release to 0.5.
    EXPECT_EQ(record(*p), s.bytes);
}

// What the bundle declares, as lilv reads it: the state interface, restored only while nothing
// runs; a UI of the panel's size that the user cannot resize and whose size a host learns from
// ui:resize (with ui:fixedSize MusE would take none).
class Declarations : public StateTest {
protected:
    std::vector<std::string> objects(const char* subject, const char* predicate) {
        LilvNode* s = lilv_new_uri(world, subject);
        LilvNode* p = lilv_new_uri(world, predicate);
        lilv_world_load_resource(world, s);  // the files its manifest entry points to
        LilvNodes* found = lilv_world_find_nodes(world, s, p, nullptr);
        std::vector<std::string> uris;
        LILV_FOREACH(nodes, i, found)
        uris.emplace_back(lilv_node_as_string(lilv_nodes_get(found, i)));
        lilv_nodes_free(found);
        lilv_node_free(p);
        lilv_node_free(s);
        return uris;
    }
    static bool holds(const std::vector<std::string>& list, const std::string& uri) {
        return std::find(list.begin(), list.end(), uri) != list.end();
    }
};

TEST_F(Declarations, ThePlugInOffersTheStateInterfaceButNoRestoreWhileRunning) {
    const auto extensions = objects(identity::kLv2Uri, LV2_CORE__extensionData);
    EXPECT_TRUE(holds(extensions, LV2_STATE__interface));
    for (const char* p : {LV2_CORE__optionalFeature, LV2_CORE__requiredFeature})
        EXPECT_FALSE(holds(objects(identity::kLv2Uri, p), LV2_STATE__threadSafeRestore)) << p;
    EXPECT_FALSE(holds(extensions, LV2_STATE__threadSafeRestore));
}

TEST_F(Declarations, TheUiCannotBeResizedAndTellsItsSizeThroughUiResize) {
    const auto optional = objects(identity::kLv2UiUri, LV2_CORE__optionalFeature);
    const auto required = objects(identity::kLv2UiUri, LV2_CORE__requiredFeature);
    EXPECT_TRUE(holds(optional, LV2_UI__noUserResize));
    EXPECT_TRUE(holds(optional, LV2_UI__resize));
    EXPECT_FALSE(holds(optional, LV2_UI__fixedSize));
    EXPECT_FALSE(holds(required, LV2_UI__fixedSize));
    EXPECT_EQ(required, std::vector<std::string>{LV2_UI__parent});
}

}  // namespace
}  // namespace lv2test
