#include "Presets.h"

#include <cstring>
#include <new>

#include "Identity.h"
#include "ParameterTable.h"

namespace clapplugin::presets {

namespace {

const char* const kKeys[kNumPrograms] = {"0", "1", "2",  "3",  "4",  "5",  "6",  "7",
                                         "8", "9", "10", "11", "12", "13", "14", "15"};

const clap_preset_discovery_provider_descriptor_t kProvider = {
    CLAP_VERSION_INIT, "com.velmoran.filter.programs", "filter programs", identity::kVendor};

bool initProvider(const clap_preset_discovery_provider_t* provider) {
    const auto* indexer =
        static_cast<const clap_preset_discovery_indexer_t*>(provider->provider_data);
    const clap_preset_discovery_location_t location = {
        CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "filter programs",
        CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    return indexer->declare_location && indexer->declare_location(indexer, &location);
}

void destroyProvider(const clap_preset_discovery_provider_t* provider) { delete provider; }

bool getMetadata(const clap_preset_discovery_provider_t*, uint32_t kind, const char* location,
                 const clap_preset_discovery_metadata_receiver_t* receiver) {
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location || !receiver ||
        !receiver->begin_preset)
        return false;
    const clap_universal_plugin_id_t plugin = {"clap", identity::kClapId};
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        if (!receiver->begin_preset(receiver, nameOf(p), keyOf(p))) break;
        if (receiver->add_plugin_id) receiver->add_plugin_id(receiver, &plugin);
        if (receiver->add_creator) receiver->add_creator(receiver, identity::kVendor);
    }
    return true;
}

const void* providerExtension(const clap_preset_discovery_provider_t*, const char*) {
    return nullptr;
}

uint32_t count(const clap_preset_discovery_factory_t*) { return 1; }

const clap_preset_discovery_provider_descriptor_t* descriptor(
    const clap_preset_discovery_factory_t*, uint32_t index) {
    return index == 0 ? &kProvider : nullptr;
}

// The provider keeps its indexer, which outlives it.
const clap_preset_discovery_provider_t* create(const clap_preset_discovery_factory_t*,
                                               const clap_preset_discovery_indexer_t* indexer,
                                               const char* id) {
    if (!indexer || !id || std::strcmp(id, kProvider.id) != 0) return nullptr;
    return new (std::nothrow) clap_preset_discovery_provider_t{
        &kProvider,    const_cast<clap_preset_discovery_indexer_t*>(indexer),
        &initProvider, &destroyProvider,
        &getMetadata,  &providerExtension};
}

const clap_preset_discovery_factory_t kFactory = {&count, &descriptor, &create};

}  // namespace

const clap_preset_discovery_factory_t* factory() { return &kFactory; }

int32_t programOf(uint32_t kind, const char* location, const char* key) {
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || (location && *location) || !key) return -1;
    for (int32_t p = 0; p < kNumPrograms; ++p)
        if (std::strcmp(key, kKeys[p]) == 0) return p;
    return -1;
}

const char* keyOf(int32_t program) { return isProgram(program) ? kKeys[program] : nullptr; }

const char* nameOf(int32_t program) {
    for (const FactoryPreset& preset : kFactoryPresets)
        if (preset.program == program) return preset.name;
    return isProgram(program) ? kDefaultProgramName : nullptr;
}

}  // namespace clapplugin::presets
