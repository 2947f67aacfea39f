// The LV2 plug-in: our effect, created through its entry function, behind the adapter. The
// shared object exports lv2_descriptor and nothing else.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>

#include "Adapter.h"
#include "Identity.h"
#include "MyVstMain.h"

namespace {

using lv2adapter::Adapter;

Adapter* adapterOf(LV2_Handle instance) { return static_cast<Adapter*>(instance); }

// No exception may cross back into the host.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
    try {
        return Adapter::create(&main_plugin, sampleRate, features).release();
    } catch (...) {
        return nullptr;
    }
}

void connectPort(LV2_Handle instance, uint32_t port, void* data) {
    adapterOf(instance)->connect(port, data);
}

void activate(LV2_Handle instance) { adapterOf(instance)->activate(); }

void run(LV2_Handle instance, uint32_t frames) { adapterOf(instance)->run(frames); }

void deactivate(LV2_Handle instance) { adapterOf(instance)->deactivate(); }

void cleanup(LV2_Handle instance) { delete adapterOf(instance); }

LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                      uint32_t, const LV2_Feature* const*) {
    return adapterOf(instance)->save(store, handle);
}

LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
    return adapterOf(instance)->restore(retrieve, handle);
}

const LV2_State_Interface kState = {save, restore};

const void* extensionData(const char* uri) {
    return uri && std::strcmp(uri, LV2_STATE__interface) == 0 ? &kState : nullptr;
}

const LV2_Descriptor kDescriptor = {identity::kLv2Uri, instantiate, connectPort,  activate, run,
                                    deactivate,        cleanup,     extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
