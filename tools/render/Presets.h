// Programs in the files hosts exchange (.fxp for one, .fxb for a bank): loaded into the plug-in
// as a host loads them, a list of values through its ordinary interface and a chunk through
// effSetChunk, and written from what the plug-in holds, as chunks for a plug-in whose programs
// are chunks and as lists of values otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OutputTarget.h"
#include "ProgramFile.h"
#include "VstHost.h"

namespace render {

// A file read and checked against the plug-in; throws Failure(kExitProgramFile) naming the file
// and what is wrong with it, a chunk among it for a plug-in whose programs are not chunks.
// Finite values outside 0 to 1 are kept as they are: a plug-in's own readings may lie there
// (ours answers twice Sens for Release), and its setter takes them.
vsthost::BankValues readBankFile(const std::string& path, vsthost::Plugin& plugin);
vsthost::ProgramValues readPresetFile(const std::string& path, vsthost::Plugin& plugin);
// A program file's bytes; throws Failure(kExitProgramFile) when it cannot be read or is far
// larger than any preset.
std::vector<uint8_t> readProgramFile(const std::string& path);

// A bank of values: selects each program, gives it the bank's name and sets its values in index
// order; the program 'plays' comes last, so that the plug-in is left on it holding exactly the
// bank's values even where its programs keep only some of them.
void loadBank(vsthost::Plugin& plugin, const vsthost::BankValues& bank, int32_t plays);
// A bank's chunk, to the plug-in whole; throws Failure(kExitProgramFile) naming path when the
// plug-in refuses it.
void loadBankChunk(vsthost::Plugin& plugin, const vsthost::BankValues& bank,
                   const std::string& path);

// A list of values into the current program: its name, then every value in index order, as a
// host loads an .fxp. A chunk to the plug-in whole, which restores what it holds (ours: its
// program, that program's name and every value); throws as loadBankChunk does.
void loadPreset(vsthost::Plugin& plugin, const vsthost::ProgramValues& preset,
                const std::string& path);

// --save-preset and --save-bank. The construction reads the plug-in and writes each file beside
// its name; commit puts them in place. A plug-in whose programs are chunks hands over its
// chunks; reading another one's bank selects every program in turn and then returns to the
// current one with the values it held.
class SavedPrograms {
public:
    SavedPrograms() = default;
    // Throws Failure(kExitOutput) when a file cannot be written, a value is not finite or the
    // plug-in gives no chunk.
    SavedPrograms(vsthost::Plugin& plugin, const std::string& presetPath,
                  const std::string& bankPath);
    // Writes the bytes beside path, to be put in place by commit, with its line for the summary.
    void add(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& line);
    // A file opened now whose bytes and line are made at commit, from what the plug-in holds
    // then: a VST 3 processor takes its settings only with a block.
    void addLater(const std::string& path,
                  std::function<std::pair<std::vector<uint8_t>, std::string>()> make);
    void commit();
    // A line for each file, for the summary.
    const std::vector<std::string>& summary() const { return summary_; }

private:
    std::vector<std::unique_ptr<OutputTarget>> files_;
    std::vector<std::string> summary_;
    std::vector<
        std::pair<OutputTarget*, std::function<std::pair<std::vector<uint8_t>, std::string>()>>>
        later_;
};

}  // namespace render
