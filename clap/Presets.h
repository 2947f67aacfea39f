// The 16 programs as presets that a CLAP host finds without an instance, through the preset
// discovery factory: one provider, whose one location is the plug-in itself, a container of the
// presets, named as the programs are and loaded by their numbers as keys, "0" to "15". Loading
// one (the preset-load extension) is the program change to it, as a VST 2 host makes it.
#pragma once

#include <cstdint>

#include "ClapPresets.h"

namespace clapplugin::presets {

const clap_preset_discovery_factory_t* factory();

// The program that a preset's location and key name, or -1.
int32_t programOf(uint32_t kind, const char* location, const char* key);
// A program's load key and name.
const char* keyOf(int32_t program);
const char* nameOf(int32_t program);

}  // namespace clapplugin::presets
