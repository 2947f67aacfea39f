// Linux exports, the names of identity::kVst2Entries (the version script that CMake writes from
// them keeps these alone): hosts look for VSTPluginMain, older ones for main. C++ cannot define a
// function called main with this signature, so main is an alias under an assembler name.
#include "MyVstMain.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(
    audioMasterCallback audioMaster) {
    return main_plugin(audioMaster);
}

extern "C" __attribute__((visibility("default"))) AEffect* main_alias(
    audioMasterCallback audioMaster) __asm__("main");
extern "C" AEffect* main_alias(audioMasterCallback audioMaster) { return main_plugin(audioMaster); }
