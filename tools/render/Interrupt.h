// Ctrl-C and friends stop a render between two blocks, so that nothing half-written is left.
#pragma once

#include "Failure.h"

namespace render {

// SIGINT, SIGTERM and SIGHUP set the flag instead of killing; SIGPIPE is ignored, so that a
// reader going away shows as a write error (EPIPE) with a message instead of a silent death.
void catchInterrupts();
bool interrupted();
// The shell's code of the signal that came: 128 + its number (130 for SIGINT, 143 for SIGTERM,
// 129 for SIGHUP).
ExitCode interruptionCode();
// A read waiting on fd (a pipe, a FIFO) is ended by a signal: fd is made the null device, so that
// the read sees the end of its input. libsndfile retries reads that a signal breaks off, so
// nothing less would wake a render waiting on a writer that sends nothing.
void endReadsOnInterrupt(int fd);

}  // namespace render
