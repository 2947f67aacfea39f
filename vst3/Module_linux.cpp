// The Linux module's exports, and nothing else (exports.map): the factory, and the entry and exit
// that a host calls first and last. The module needs nothing of either.
#include "Factory.h"

extern "C" {

__attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory() {
    vst3::IPluginFactory3* f = vst3plugin::factory();
    f->addRef();
    return f;
}

__attribute__((visibility("default"))) bool ModuleEntry(void*) { return true; }

__attribute__((visibility("default"))) bool ModuleExit() { return true; }

}  // extern "C"
