// The Windows module's exports, and nothing else (brakvane.def): the factory, and the entry and
// exit that a host calls first and last. The module needs nothing of either; its load
// notification (src/MyVstMain_win32.cpp) keeps the handle that the editor's images are found by.
#include "Factory.h"

extern "C" {

vst3::IPluginFactory* VST3_CALL GetPluginFactory() {
    vst3::IPluginFactory3* f = vst3plugin::factory();
    f->addRef();
    return f;
}

bool InitDll() { return true; }

bool ExitDll() { return true; }

}  // extern "C"
