// Loading the plug-in and setting it up as a DAW does before playing: open, sample rate, block
// size, program, parameters. Names are looked up through the plug-in's own texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Options.h"
#include "PluginSearch.h"
#include "VstHost.h"

namespace render {

// Throws Failure with kExitPluginLoad, kExitPluginEntry or kExitPluginEffect.
std::unique_ptr<vsthost::Plugin> loadPlugin(const std::string& path);

// An index given by number, or by the plug-in's name for it in any case and with its spaces or
// without; nameOf(i) is that name. A name written as the plug-in spells it wins over one that
// only its letters match. Throws Failure(kExitUnknownName) naming the option and the key.
int32_t findIndex(const std::string& option, const char* what, int32_t count,
                  const std::string& key, const std::function<std::string(int32_t)>& nameOf);

// Opens the effect, tells it the rate and block size, loads the bank, selects the program, loads
// the preset and sets the parameters, in that order. Every file is read and every name resolved
// before anything is applied, except a program's name after a bank's chunk, which only the
// plug-in can tell once it holds the bank: an unknown name throws Failure(kExitUnknownName), a
// file that cannot be used Failure(kExitProgramFile). With a bank, --program names one of its
// programs.
void setUp(vsthost::Plugin& plugin, float rate, int32_t block, const PluginSettings& settings);

// The name of each program (effGetProgramNameIndexed; for a plug-in without it, the current
// program's name after selecting it).
std::vector<std::string> programNames(vsthost::Plugin& plugin);

// Identity, programs and parameters as a table.
void printListing(vsthost::Plugin& plugin, const std::string& path, std::FILE* out);

}  // namespace render
