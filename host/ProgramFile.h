// The files in which hosts exchange a VST 2 plug-in's programs, in their form without chunks:
// all big-endian, a 'CcnK' header, then one program ('FxCk': a name and every parameter's value,
// an .fxp file) or a bank of programs one after another ('FxBk', an .fxb file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vsthost {

// One program as the files hold it.
struct ProgramValues {
    std::string name;           // the files keep at most 27 bytes of it
    std::vector<float> values;  // one per parameter, in index order
};

struct BankValues {
    std::vector<ProgramValues> programs;
    int32_t currentProgram = -1;  // a format 2 bank names the program it was on; -1 for none
};

// What a file must agree with to be for a plug-in.
struct ProgramFileShape {
    int32_t uniqueId = 0;
    int32_t numParams = 0;
    int32_t numPrograms = 0;  // banks only
};

// A file's bytes (format version 1); pluginVersion goes into the fxVersion field. The programs of
// a bank hold one value each for the same parameters.
std::vector<uint8_t> presetBytes(const ProgramValues& program, int32_t uniqueId,
                                 int32_t pluginVersion);
std::vector<uint8_t> bankBytes(const std::vector<ProgramValues>& programs, int32_t uniqueId,
                               int32_t pluginVersion);

// Reads a file of format version 1 or 2 made for the plug-in of that shape. False, with the
// reason in one phrase in error (the caller adds the file's name), for a file that is short,
// longer than its sizes say, not of that kind, holds a chunk, another plug-in's id or count, or a
// value that is not a finite number. Reads nothing outside bytes. Every fxVersion is accepted.
bool readPreset(const std::vector<uint8_t>& bytes, const ProgramFileShape& shape,
                ProgramValues* program, std::string* error);
bool readBank(const std::vector<uint8_t>& bytes, const ProgramFileShape& shape, BankValues* bank,
              std::string* error);

}  // namespace vsthost
