// The file in which hosts exchange a VST 3 plug-in's preset (.vstpreset): a header ('VST3', the
// format version, the processor's class id as 32 hexadecimal digits and where the chunk list
// lies), the chunks' data, then the list ('List', a count, and each chunk's id, offset and size).
// The integers are little-endian. The chunks a preset of ours holds: the component's state
// ('Comp') and the controller's ('Cont').
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Vst3Base.h"

namespace vst3host {

struct VstPreset {
    std::vector<uint8_t> component;
    std::optional<std::vector<uint8_t>> controller;  // only where the file has that chunk
};

// The class id as the file writes it: the four words of the id in hexadecimal, upper case.
std::string classIdText(const vst3::Uid& cid);

std::vector<uint8_t> vstPresetBytes(const vst3::Uid& cid, const VstPreset& preset);

// Reads a file made for the class cid. False, with the reason in one phrase in error (the caller
// adds the file's name), for a file that is short, not a preset, has its list or a chunk outside
// the file, has no component state, or is another class's. Reads nothing outside bytes.
bool readVstPreset(const std::vector<uint8_t>& bytes, const vst3::Uid& cid, VstPreset* preset,
                   std::string* error);

}  // namespace vst3host
