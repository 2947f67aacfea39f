// The library's one export, clap_entry, and the factories it hands out: the plug-in factory with
// the one descriptor, and the preset discovery factory under its id and its draft's, which hosts
// of 2023 ask for. The library needs nothing of init or deinit, which may come more than once.
#include <cstring>

#include "ClapAbi.h"
#include "Descriptor.h"
#include "Plugin.h"
#include "Presets.h"

namespace {

uint32_t pluginCount(const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* pluginDescriptor(const clap_plugin_factory_t*, uint32_t index) {
    return index == 0 ? &clapplugin::kDescriptor : nullptr;
}

const clap_plugin_t* createPlugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                  const char* id) {
    if (!host || !id || std::strcmp(id, clapplugin::kDescriptor.id) != 0 ||
        !clap_version_is_compatible(host->clap_version))
        return nullptr;
    return clapplugin::Plugin::create(host);
}

const clap_plugin_factory_t kPluginFactory = {&pluginCount, &pluginDescriptor, &createPlugin};

bool init(const char*) { return true; }

void deinit() {}

const void* factory(const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return &kPluginFactory;
    if (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
        std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return clapplugin::presets::factory();
    return nullptr;
}

}  // namespace

extern "C" CLAPABI_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, &init, &deinit,
                                                                  &factory};
