// .fxp and .fxb files put together byte by byte from the published layout, without the host
// library's reader or writer, and the damaged files that a reader must refuse.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Identity.h"
#include "ParameterTable.h"

namespace program_bytes {

constexpr uint32_t kBrakvaneId = static_cast<uint32_t>(identity::kUniqueId);
constexpr uint32_t kProbeId = 0x50726265;  // 'Prbe'
constexpr int kBrakvaneParams = kNumParams, kBrakvanePrograms = kNumPrograms;

// w as four bytes, the most significant first.
void putWord(std::vector<uint8_t>& out, uint32_t w);
uint32_t floatBits(float v);

// One program, each value given by its bits. 'CcnK', the size of the rest, 'FxCk', format
// version 1, id, plug-in version 1, count, the name in 28 bytes, the values.
std::vector<uint8_t> preset(uint32_t id, const std::string& name,
                            const std::vector<uint32_t>& valueBits);
// 'CcnK', the size of the rest, 'FxBk', format version (1, or 2 with the current program in the
// first reserved word), id, plug-in version 1, count, 128 reserved bytes, the programs.
std::vector<uint8_t> bank(uint32_t id, const std::vector<std::vector<uint8_t>>& programs,
                          int32_t version = 1, int32_t currentProgram = 0);

// The chunk forms. One program: 'CcnK', the size of the rest, 'FPCh', format version 1, id,
// plug-in version 1, count, the name in 28 bytes, the chunk's size, the chunk. A bank: 'CcnK',
// the size of the rest, 'FBCh', format version (the current program as in 'FxBk'), id, plug-in
// version 1, count, 128 reserved bytes, the chunk's size, the chunk.
std::vector<uint8_t> presetChunk(uint32_t id, const std::string& name, int32_t count,
                                 const std::vector<uint8_t>& chunk);
std::vector<uint8_t> bankChunk(uint32_t id, int32_t count, const std::vector<uint8_t>& chunk,
                               int32_t version = 1, int32_t currentProgram = 0);

// Brakvane's shape with every value 0.5 (program p's values p / kBrakvanePrograms in a bank).
std::vector<uint8_t> goodPreset();
std::vector<uint8_t> goodBank();
// Brakvane's shape holding a chunk of 40 bytes (which the file does not judge).
std::vector<uint8_t> goodPresetChunk();
std::vector<uint8_t> goodBankChunk();

struct DamagedFile {
    std::string name;
    bool isBank;  // given where a bank belongs, else where a preset does
    std::vector<uint8_t> bytes;
    std::string reason;  // words the refusal holds
};

inline void PrintTo(const DamagedFile& f, std::ostream* os) { *os << f.name; }

// For a plug-in of Brakvane's id and its numbers of parameters and programs: every one is
// refused.
std::vector<DamagedFile> damagedFiles();

}  // namespace program_bytes
