// The contract with hosts and users: the facts that sessions, preset files, automation lanes and
// plug-in caches store, and the names users find the plug-in and its parameters by, written out
// here by hand, once. The code reads them from its own tables (src/Identity.h,
// src/ParameterTable.h, lv2/Ports.h, vst3/Params.h, clap/Params.h); these tests hold those tables,
// the VST 2 binary, the LV2 bundle, the VST 3 bundle and the CLAP plug-in to the values below.
//
// Changing any value here is a deliberate act: every session, preset and automation lane saved
// with the old one loses its plug-in or its parameter. A new parameter takes a new row at the end
// (and, if it is a port, the next LV2 port after the last control's); no row is ever renumbered,
// renamed or reused. Even a new row breaks something stored: a .fxp or .fxb file holds one value
// per parameter, and those saved before are refused, so the row count is part of the contract.
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Bundle.h"
#include "ClapTestHost.h"
#include "Identity.h"
#include "Library.h"
#include "Lv2Host.h"
#include "ParameterTable.h"
#include "Params.h"
#include "Ports.h"
#include "TestSupport.h"
#include "Vst3TestHost.h"

namespace {

struct StoredParameter {
    int32_t index;           // the VST 2 index: automation lanes and program files
    const char* enumerator;  // the code's name for the index, to show which row is which
    const char* name;        // what hosts show and some match automation by
    const char* label;
    const char* symbol;  // the LV2 port symbol sessions store; null where the index is no port
    int32_t port;        // the LV2 port index; -1 where the index is no port
    int64_t vst3;        // the VST 3 parameter id; -1 where the index is no VST 3 parameter
    int64_t clap;        // the CLAP parameter id; -1 where the index is no CLAP parameter
};

// clang-format off
const StoredParameter kStoredParameters[] = {
    // index enumerator         name               label        symbol             port vst3 clap
    {0,  "kFreq",            "Freq",            "Hz",        "freq",            5,   0,   0},
    {1,  "kQ",               "Q",               "factor",    "q",               6,   1,   1},
    {2,  "kSens",            "Sens",            "ms",        "sens",            7,   2,   2},
    {3,  "kFreqAlt",         "Freq Alt",        "Hz",        nullptr,           -1,  -1,  -1},
    {4,  "kBitCrush",        "Bit Crusher",     "bits",      "bit_crusher",     8,   4,   4},
    {5,  "kModSource",       "Modulation",      "",          "modulation",      9,   5,   5},
    {6,  "kFilterType",      "Filter Type",     "",          "filter_type",     10,  6,   6},
    {7,  "kSync",            "Sync",            "",          "sync",            11,  7,   7},
    {8,  "kLfoRateMultiple", "LFO Multiple",    "",          "lfo_multiple",    12,  8,   8},
    {9,  "kBeat",            "Beat",            "",          "beat",            13,  9,   9},
    {10, "kReverseEnv",      "Reverse Env",     "",          "reverse_env",     14,  10,  10},
    {11, "kAttack",          "Attack",          "ms",        "attack",          15,  11,  11},
    {12, "kRelease",         "Release",         "ms",        "release",         16,  12,  12},
    {13, "kVolume",          "Volume",          "dB",        "volume",          17,  13,  13},
    {14, "kMidiActivity",    "Midi Activity",   "%",         "midi_activity",   18,  14,  14},
    {15, "kMidiNoteRange",   "Midi Note Range", "",          "midi_note_range", 19,  15,  15},
    {16, "kLfoEffect",       "LFO Effect",      "%",         "lfo_effect",      20,  16,  16},
    {17, "kLfoRate",         "LFO Rate",        "",          "lfo_rate",        21,  17,  17},
    {18, "kEnvelopeOut",     "Env Out",         "Hz",        "env_out",         22,  18,  18},
    {19, "kEnvEffect",       "Env Effect",      "%",         "env_effect",      23,  19,  19},
    {20, "kSpare",           "Spare",           "",          nullptr,           -1,  -1,  -1},
    {21, "kVuLeft",          "VU Left",         "dB",        "vu_left",         24,  21,  21},
    {22, "kVuRight",         "VU Right",        "dB",        "vu_right",        25,  22,  22},
    {23, "kScrambleDry",     "Scr Dry",         "",          "scr_dry",         26,  23,  23},
    {24, "kScrambleWet",     "Scr Wet",         "",          "scr_wet",         27,  24,  24},
    {25, "kMix",             "Mix",             "% wet/dry", "mix",             28,  25,  25},
    {26, "kOutputVolume",    "Output",          "dB",        "output",          29,  26,  26},
};
// clang-format on
constexpr int32_t kStoredParameterCount = sizeof kStoredParameters / sizeof kStoredParameters[0];

// The LV2 ports that are no parameter's. The transport's input follows the last control: its
// index moves with a new port, its symbol never does.
struct StoredPort {
    uint32_t index;
    const char* symbol;
};
const StoredPort kStoredFixedPorts[] = {
    {0, "in_l"}, {1, "in_r"}, {2, "out_l"}, {3, "out_r"}, {4, "events"},
};
const char* const kStoredTransportSymbol = "transport";

// Who the plug-in is. The unique id is 'ADly', 1095003257 as hosts list it.
constexpr int32_t kStoredUniqueId = 0x41446C79;
const char* const kStoredEffectName = "filter";
const char* const kStoredProductName = "Filter";
const char* const kStoredVendor = "Velmoran";
constexpr int32_t kStoredVendorVersion = 1000;
constexpr int32_t kStoredCategory = 1;  // an effect
const std::vector<std::string> kStoredEntries = {"VSTPluginMain", "main"};
constexpr int32_t kStoredProgramCount = 16;  // a .fxb bank holds exactly this many programs
const char* const kStoredLv2Uri = "urn:brakvane:filter";
const char* const kStoredLv2UiUri = "urn:brakvane:filter:ui";
const char* const kStoredPresetUriForm = "urn:brakvane:filter:preset:%02d";  // the program's

// The VST 3 classes, each id as the four words it is published in: hosts store the processor's
// in sessions and .vstpreset files, and find both through the factory. The parameters of the VST 3
// plug-in's own (the program change, the bypass) are stored by id as the effect's are.
constexpr uint32_t kStoredVst3Processor[4] = {0x2DE17F40, 0x710447DB, 0xB0E3FDC0, 0xED641D85};
constexpr uint32_t kStoredVst3Controller[4] = {0x18BA4FC8, 0x5F7C4766, 0x91D497F8, 0x883D2630};
const char* const kStoredVst3Category = "Audio Module Class";
const char* const kStoredVst3Subcategories = "Fx|Filter|Distortion";
constexpr uint32_t kStoredVst3ProgramChange = 1000;
constexpr uint32_t kStoredVst3Bypass = 1001;
// What a Linux host opens: brakvane.vst3/Contents/<processor>-linux/brakvane.so, and in it these.
const char* const kStoredVst3Binary = "brakvane.so";
const std::vector<std::string> kStoredVst3Entries = {"GetPluginFactory", "ModuleEntry",
                                                     "ModuleExit"};

// The CLAP plug-in: hosts store its id in sessions, find it by its features, and keep its presets
// by their load keys in a location of the plug-in itself, each key its program's number.
const char* const kStoredClapId = "com.velmoran.filter";
const std::vector<std::string> kStoredClapFeatures = {"audio-effect", "filter", "distortion",
                                                      "stereo"};
const char* const kStoredClapBinary = "brakvane.clap";
const char* const kStoredClapEntry = "clap_entry";

std::string presetUri(int32_t program) {
    char uri[128];
    std::snprintf(uri, sizeof uri, kStoredPresetUriForm, program);
    return uri;
}

// The transport's port: the one after the last control's.
uint32_t storedTransportPort() {
    int32_t last = static_cast<int32_t>(std::end(kStoredFixedPorts)[-1].index);
    for (const StoredParameter& p : kStoredParameters) last = std::max(last, p.port);
    return static_cast<uint32_t>(last + 1);
}

std::string orNone(const char* s) { return s ? s : "(none)"; }

}  // namespace

TEST(ContractTest, TheCodesIdentityIsTheStoredOne) {
    EXPECT_EQ(identity::kUniqueId, kStoredUniqueId);
    EXPECT_STREQ(identity::kEffectName, kStoredEffectName);
    EXPECT_STREQ(identity::kProductName, kStoredProductName);
    EXPECT_STREQ(identity::kVendor, kStoredVendor);
    EXPECT_EQ(identity::kVendorVersion, kStoredVendorVersion);
    EXPECT_EQ(identity::kCategory, kStoredCategory);
    EXPECT_EQ(std::vector<std::string>(std::begin(identity::kVst2Entries),
                                       std::end(identity::kVst2Entries)),
              kStoredEntries);
    EXPECT_EQ(kNumPrograms, kStoredProgramCount);
    EXPECT_STREQ(identity::kLv2Uri, kStoredLv2Uri);
    EXPECT_STREQ(identity::kLv2UiUri, kStoredLv2UiUri);
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(identity::kVst3ProcessorId[w], kStoredVst3Processor[w]) << w;
        EXPECT_EQ(identity::kVst3ControllerId[w], kStoredVst3Controller[w]) << w;
    }
    EXPECT_STREQ(identity::kVst3Category, kStoredVst3Category);
    EXPECT_STREQ(identity::kVst3Subcategories, kStoredVst3Subcategories);
    EXPECT_EQ(identity::kVst3ProgramChangeId, kStoredVst3ProgramChange);
    EXPECT_EQ(identity::kVst3BypassId, kStoredVst3Bypass);
    EXPECT_STREQ(identity::kClapId, kStoredClapId);
    EXPECT_EQ(std::vector<std::string>(std::begin(identity::kClapFeatures),
                                       std::end(identity::kClapFeatures)),
              kStoredClapFeatures);
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        char uri[128];
        std::snprintf(uri, sizeof uri, "%s%02d", identity::kLv2PresetPrefix, p);
        EXPECT_EQ(uri, presetUri(p));
    }
}

TEST(ContractTest, TheParameterTableAndThePortsAreTheStoredOnes) {
    ASSERT_EQ(kNumParams, kStoredParameterCount) << "a parameter came or went";
    for (const StoredParameter& stored : kStoredParameters) {
        SCOPED_TRACE(stored.enumerator);
        ASSERT_TRUE(isParameter(stored.index));
        const ParameterRow& row = kParameters[stored.index];
        EXPECT_STREQ(row.id, stored.enumerator);
        EXPECT_STREQ(row.name, stored.name);
        EXPECT_STREQ(row.label, stored.label);
        EXPECT_EQ(orNone(row.symbol), orNone(stored.symbol));
        EXPECT_EQ(lv2ports::isPort(stored.index), stored.port >= 0);
        if (lv2ports::isPort(stored.index)) {
            EXPECT_EQ(lv2ports::portOf(stored.index), static_cast<uint32_t>(stored.port));
        }
        EXPECT_EQ(vst3plugin::params::isOffered(stored.index), stored.vst3 >= 0);
        if (stored.vst3 >= 0) {
            EXPECT_EQ(vst3plugin::params::indexOf(static_cast<uint32_t>(stored.vst3)),
                      stored.index);
        }
    }
    ASSERT_EQ(std::size(lv2ports::kFixedPorts), std::size(kStoredFixedPorts));
    for (size_t i = 0; i < std::size(kStoredFixedPorts); ++i) {
        EXPECT_EQ(lv2ports::kFixedPorts[i].index, kStoredFixedPorts[i].index);
        EXPECT_STREQ(lv2ports::kFixedPorts[i].symbol, kStoredFixedPorts[i].symbol);
    }
    EXPECT_EQ(lv2ports::kTransportPort.index, storedTransportPort());
    EXPECT_STREQ(lv2ports::kTransportPort.symbol, kStoredTransportSymbol);
    EXPECT_EQ(lv2ports::kNumPorts, storedTransportPort() + 1);
}

using ContractPluginTest = testing_support::PluginTest;

TEST_F(ContractPluginTest, TheVst2BinaryReportsTheStoredFacts) {
    EXPECT_EQ(plugin->uniqueId(), kStoredUniqueId);
    EXPECT_EQ(plugin->effectName(), kStoredEffectName);
    EXPECT_EQ(plugin->productString(), kStoredProductName);
    EXPECT_EQ(plugin->vendorString(), kStoredVendor);
    EXPECT_EQ(plugin->vendorVersion(), kStoredVendorVersion);
    EXPECT_EQ(plugin->category(), kStoredCategory);
    EXPECT_EQ(plugin->numPrograms(), kStoredProgramCount);
    ASSERT_EQ(plugin->numParams(), kStoredParameterCount) << "a parameter came or went";
    for (const StoredParameter& stored : kStoredParameters) {
        EXPECT_EQ(plugin->parameterName(stored.index), stored.name) << stored.enumerator;
        EXPECT_EQ(plugin->parameterLabel(stored.index), stored.label) << stored.enumerator;
    }
}

namespace {

intptr_t VSTCALLBACK anyHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

}  // namespace

// Hosts look the entry up by these names; the export checks (check_exports.sh) hold the binary to
// exporting nothing else.
TEST(ContractTest, EveryStoredEntryNameCreatesTheEffect) {
    testing_support::TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    pluginhost::Library library;
    std::string error;
    ASSERT_TRUE(library.open(BRAKVANE_PLUGIN, &error)) << error;
    for (const std::string& name : kStoredEntries) {
        using Entry = AEffect*(VSTCALLBACK*)(audioMasterCallback);
        auto entry = reinterpret_cast<Entry>(library.symbol(name.c_str()));
        ASSERT_NE(entry, nullptr) << name;
        AEffect* effect = entry(anyHost);
        ASSERT_NE(effect, nullptr) << name;
        EXPECT_EQ(effect->uniqueID, kStoredUniqueId) << name;
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}

TEST(ContractTest, TheLv2BundleAndBinariesReportTheStoredFacts) {
    lv2host::UridMap map;
    const lv2test::Bundle bundle(BRAKVANE_LV2_BUNDLE, kStoredLv2Uri, map);
    ASSERT_TRUE(bundle.found()) << kStoredLv2Uri;
    for (const StoredPort& port : kStoredFixedPorts)
        EXPECT_EQ(bundle.portOf(port.symbol), static_cast<int32_t>(port.index)) << port.symbol;
    for (const StoredParameter& stored : kStoredParameters) {
        if (stored.symbol) {
            EXPECT_EQ(bundle.portOf(stored.symbol), stored.port) << stored.symbol;
        }
    }
    EXPECT_EQ(bundle.portOf(kStoredTransportSymbol), static_cast<int32_t>(storedTransportPort()));
    EXPECT_EQ(bundle.ports(), storedTransportPort() + 1) << "a port came or went";
    EXPECT_EQ(bundle.uis(), std::vector<std::string>{kStoredLv2UiUri});

    std::set<std::string> presets, stored;
    for (const std::string& uri : bundle.presets()) presets.insert(uri);
    for (int32_t p = 0; p < kStoredProgramCount; ++p) stored.insert(presetUri(p));
    EXPECT_EQ(presets, stored);

    const lv2host::Library dsp(BRAKVANE_LV2_BINARY);
    ASSERT_NE(dsp.descriptor(0), nullptr) << dsp.error();
    EXPECT_STREQ(dsp.descriptor(0)->URI, kStoredLv2Uri);
    pluginhost::Library ui;
    std::string error;
    ASSERT_TRUE(ui.open(BRAKVANE_LV2_UI_BINARY, &error)) << error;
    auto uiDescriptor = reinterpret_cast<LV2UI_DescriptorFunction>(ui.symbol("lv2ui_descriptor"));
    ASSERT_NE(uiDescriptor, nullptr);
    ASSERT_NE(uiDescriptor(0), nullptr);
    EXPECT_STREQ(uiDescriptor(0)->URI, kStoredLv2UiUri);
}

// A host scans the bundle's binary by its entries and stores what the factory and the controller
// tell it.
TEST(ContractTest, TheVst3BundleReportsTheStoredFacts) {
    testing_support::TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    const std::string binary = BRAKVANE_VST3_MODULE;
    EXPECT_NE(binary.find(std::string("brakvane.vst3/Contents/")), std::string::npos) << binary;
    EXPECT_EQ(binary.substr(binary.rfind('/') + 1), kStoredVst3Binary);
    vst3test::Module module(binary);
    ASSERT_TRUE(module.ok()) << module.error();
    for (const std::string& name : kStoredVst3Entries)
        EXPECT_NE(module.symbol(name.c_str()), nullptr) << name;

    using namespace vst3;
    const Uid processor = makeUid(kStoredVst3Processor[0], kStoredVst3Processor[1],
                                  kStoredVst3Processor[2], kStoredVst3Processor[3]);
    const Uid controller = makeUid(kStoredVst3Controller[0], kStoredVst3Controller[1],
                                   kStoredVst3Controller[2], kStoredVst3Controller[3]);
    void* obj = nullptr;
    ASSERT_EQ(module.factory()->queryInterface(IPluginFactory2::iid.bytes, &obj), kResultOk);
    auto* factory = static_cast<IPluginFactory2*>(obj);
    PFactoryInfo vendor{};
    ASSERT_EQ(factory->getFactoryInfo(&vendor), kResultOk);
    EXPECT_STREQ(vendor.vendor, kStoredVendor);
    ASSERT_EQ(factory->countClasses(), 2);
    PClassInfo2 info{};
    ASSERT_EQ(factory->getClassInfo2(0, &info), kResultOk);
    EXPECT_TRUE(sameUid(info.cid, processor.bytes));
    EXPECT_STREQ(info.category, kStoredVst3Category);
    EXPECT_STREQ(info.name, kStoredEffectName);
    EXPECT_STREQ(info.subCategories, kStoredVst3Subcategories);
    EXPECT_STREQ(info.vendor, kStoredVendor);
    ASSERT_EQ(factory->getClassInfo2(1, &info), kResultOk);
    EXPECT_TRUE(sameUid(info.cid, controller.bytes));
    factory->release();

    vst3test::Plugin plugin(module);
    ASSERT_TRUE(plugin.ok());
    TUID named;
    ASSERT_EQ(plugin.component->getControllerClassId(named), kResultOk);
    EXPECT_TRUE(sameUid(named, controller.bytes));
    std::vector<ParamID> ids, stored;
    for (const StoredParameter& p : kStoredParameters)
        if (p.vst3 >= 0) stored.push_back(static_cast<ParamID>(p.vst3));
    stored.push_back(kStoredVst3ProgramChange);
    stored.push_back(kStoredVst3Bypass);
    for (int32_t i = 0; i < plugin.controller->getParameterCount(); ++i) {
        ParameterInfo parameter{};
        ASSERT_EQ(plugin.controller->getParameterInfo(i, parameter), kResultOk);
        ids.push_back(parameter.id);
        if (parameter.id == kStoredVst3ProgramChange) {
            EXPECT_NE(parameter.flags & ParameterInfo::kIsProgramChange, 0);
        }
        if (parameter.id == kStoredVst3Bypass) {
            EXPECT_NE(parameter.flags & ParameterInfo::kIsBypass, 0);
        }
    }
    EXPECT_EQ(ids, stored) << "a VST 3 parameter came, went or moved";
}

// A host scans the library by its entry and stores what the descriptor, the parameters and the
// preset discovery factory tell it.
TEST(ContractTest, TheClapPluginReportsTheStoredFacts) {
    testing_support::TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    const std::string binary = BRAKVANE_CLAP_MODULE;
    EXPECT_EQ(binary.substr(binary.rfind('/') + 1), kStoredClapBinary);
    claptest::Module module(binary);
    ASSERT_TRUE(module.ok()) << module.error();
    pluginhost::Library library;
    std::string error;
    ASSERT_TRUE(library.open(binary, &error)) << error;
    EXPECT_EQ(library.symbol(kStoredClapEntry), module.entry());

    const clap_plugin_factory_t* factory = module.factory();
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->id, kStoredClapId);
    EXPECT_STREQ(descriptor->name, kStoredEffectName);
    EXPECT_STREQ(descriptor->vendor, kStoredVendor);
    std::vector<std::string> features;
    for (const char* const* f = descriptor->features; f && *f; ++f) features.push_back(*f);
    EXPECT_EQ(features, kStoredClapFeatures);

    claptest::Host host;
    claptest::Instance plugin(module, host);
    ASSERT_TRUE(plugin.ok());
    const auto* params = plugin.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    std::vector<clap_id> ids, stored;
    for (const StoredParameter& p : kStoredParameters)
        if (p.clap >= 0) stored.push_back(static_cast<clap_id>(p.clap));
    for (uint32_t i = 0; i < params->count(plugin.plugin()); ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(plugin.plugin(), i, &info));
        ids.push_back(info.id);
        EXPECT_STREQ(info.name, kParameters[info.id].name) << info.id;
    }
    EXPECT_EQ(ids, stored) << "a CLAP parameter came, went or moved";

    // Each stored key loads its program.
    const auto* presets = plugin.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(presets, nullptr);
    for (int32_t p = 0; p < kStoredProgramCount; ++p) {
        const std::string key = std::to_string(p);
        EXPECT_TRUE(presets->from_location(plugin.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                           nullptr, key.c_str()))
            << key;
        EXPECT_EQ(host.calls.back(), "loaded 1 (null) " + key);
    }
}
