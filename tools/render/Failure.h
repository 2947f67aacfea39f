// The renderer's exit codes and the one error type that carries a code and a one-line message.
#pragma once

#include <stdexcept>
#include <string>

namespace render {

// Documented in the help text; the tests rely on each of them.
enum ExitCode : int {
    kExitOk = 0,
    kExitInternal = 1,      // anything unforeseen (out of memory, a library failing oddly)
    kExitUsage = 2,         // bad option, missing operand, a value that is not a number
    kExitInput = 3,         // input missing, unreadable, not audio libsndfile reads; or cut short
                            // under --strict
    kExitOutput = 4,        // output (audio, picture, program file, demo folder) cannot be
                            // written, is read-only, or its reader went away
    kExitPluginLoad = 5,    // the plug-in binary is not found or does not load
    kExitPluginEntry = 6,   // the binary has no VST 2 entry
    kExitPluginEffect = 7,  // the entry returned null or no VST 2 effect
    kExitUnknownName = 8,   // no such program or parameter in the plug-in
    kExitProgramFile = 9,   // a preset or bank file unreadable, corrupt or for another plug-in
    // Stopped by a signal, 128 + its number as a shell reports it; nothing written.
    kExitHangUp = 129,       // SIGHUP
    kExitInterrupted = 130,  // SIGINT
    kExitTerminated = 143    // SIGTERM
};

class Failure : public std::runtime_error {
public:
    Failure(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

}  // namespace render
