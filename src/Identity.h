// Who the plug-in is to a host: the names and numbers that every format reports and that hosts
// store in their sessions, caches and preset files. The effect, the adapters, the Turtle
// generator and the tools read them here, and CMake reads this file (cmake/Identity.cmake) for
// the scripts and tests. Changing a stored one orphans every session that holds it.
#pragma once

#include <cstdint>

namespace identity {

// The VST 2 plug-in's unique id, the characters A, D, l, y; hosts list it in decimal, 1095003257.
inline constexpr int32_t kUniqueId = 0x41446C79;
inline constexpr const char* kEffectName = "filter";
inline constexpr const char* kProductName = "Filter";
inline constexpr const char* kVendor = "Velmoran";
// The version the effect reports (VST 2's vendor version), and the project's, which the tools
// print and the packages carry.
inline constexpr int32_t kVendorVersion = 1000;
inline constexpr const char* kVersion = "1.0";
// VST 2's plug-in category: an effect.
inline constexpr int32_t kCategory = 1;
// The VST 2 binary's exports, all of them the one entry function: hosts look for VSTPluginMain
// first, older ones for main. CMake writes the export lists of the Linux and Windows binaries
// from these.
inline constexpr const char* kVst2Entries[] = {"VSTPluginMain", "main"};

inline constexpr const char* kLv2Uri = "urn:brakvane:filter";
inline constexpr const char* kLv2UiUri = "urn:brakvane:filter:ui";
// A factory program's LV2 preset is this and its number in two digits: ...:preset:08.
inline constexpr const char* kLv2PresetPrefix = "urn:brakvane:filter:preset:";

// The VST 3 classes, each id as the four 32-bit words of its 16 bytes (the byte order on each
// platform is the interface layer's business): the audio processor and its edit controller.
// Hosts store the processor's in sessions and preset files.
inline constexpr uint32_t kVst3ProcessorId[4] = {0x2DE17F40, 0x710447DB, 0xB0E3FDC0, 0xED641D85};
inline constexpr uint32_t kVst3ControllerId[4] = {0x18BA4FC8, 0x5F7C4766, 0x91D497F8, 0x883D2630};
inline constexpr const char* kVst3Category = "Audio Module Class";
inline constexpr const char* kVst3Subcategories = "Fx|Filter|Distortion";
// The VST 3 parameters' ids are the VST 2 indices; these two are the VST 3 plug-in's own, outside
// them: the program change and the bypass. Hosts store them in sessions and automation.
inline constexpr uint32_t kVst3ProgramChangeId = 1000;
inline constexpr uint32_t kVst3BypassId = 1001;

// The CLAP plug-in's id, which hosts store in sessions, and what its descriptor says of it.
inline constexpr const char* kClapId = "com.velmoran.filter";
inline constexpr const char* kClapDescription =
    "A bit crusher and a resonant filter swept by hand, an LFO or an envelope, with a beat-synced "
    "slice scrambler";
inline constexpr const char* kClapFeatures[] = {"audio-effect", "filter", "distortion", "stereo"};

// The editor's panel, in pixels.
inline constexpr int kPanelWidth = 422;
inline constexpr int kPanelHeight = 318;

}  // namespace identity
