// A plug-in binary whose entry creates no effect, as a broken plug-in's might.
#include "aeffect.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
    return nullptr;
}
