// The files in which hosts exchange a VST 2 plug-in's programs: all big-endian, a 'CcnK' header,
// then one program (an .fxp file) or a bank of programs (an .fxb file), in either of two forms.
// The list form holds parameter values: 'FxCk', a name and every parameter's value, and 'FxBk',
// such programs one after another. The chunk form, for a plug-in whose programs are chunks,
// holds one opaque chunk that only the plug-in reads, after its size: 'FPCh', a program's name
// and the current program's chunk, and 'FBCh', the bank's chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vsthost {

// One program as the files hold it.
struct ProgramValues {
    std::string name;           // the files keep at most 27 bytes of it
    std::vector<float> values;  // the list form: one per parameter, in index order
    bool isChunk = false;       // the chunk form: chunk holds it, values is empty
    std::vector<uint8_t> chunk;
};

struct BankValues {
    std::vector<ProgramValues> programs;  // the list form
    bool isChunk = false;                 // the chunk form: chunk holds it, programs is empty
    std::vector<uint8_t> chunk;
    int32_t currentProgram = -1;  // a format 2 bank names the program it was on; -1 for none
};

// What a file must agree with to be for a plug-in.
struct ProgramFileShape {
    int32_t uniqueId = 0;
    int32_t numParams = 0;
    int32_t numPrograms = 0;  // banks only
};

// A file's bytes in the list form (format version 1); pluginVersion goes into the fxVersion
// field. The programs of a bank hold one value each for the same parameters.
std::vector<uint8_t> presetBytes(const ProgramValues& program, int32_t uniqueId,
                                 int32_t pluginVersion);
std::vector<uint8_t> bankBytes(const std::vector<ProgramValues>& programs, int32_t uniqueId,
                               int32_t pluginVersion);
// A file's bytes in the chunk form, with the shape's id and counts. A bank is of format version 2
// and names currentProgram as the one it was on.
std::vector<uint8_t> presetChunkBytes(const std::string& name, const std::vector<uint8_t>& chunk,
                                      const ProgramFileShape& shape, int32_t pluginVersion);
std::vector<uint8_t> bankChunkBytes(const std::vector<uint8_t>& chunk, int32_t currentProgram,
                                    const ProgramFileShape& shape, int32_t pluginVersion);

// Reads a file of either form, of format version 1 or 2, made for the plug-in of that shape.
// False, with the reason in one phrase in error (the caller adds the file's name), for a file
// that is short, longer than its sizes say, not of that kind, holds another plug-in's id, a
// chunk whose size disagrees with the file, or, in the list form, another count or a value that
// is not a finite number. Reads nothing outside bytes. Every fxVersion is accepted, and so is
// every count of a chunk form: the plug-in judges its chunk.
bool readPreset(const std::vector<uint8_t>& bytes, const ProgramFileShape& shape,
                ProgramValues* program, std::string* error);
bool readBank(const std::vector<uint8_t>& bytes, const ProgramFileShape& shape, BankValues* bank,
              std::string* error);

}  // namespace vsthost
