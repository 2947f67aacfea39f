// Ctrl-C and friends stop a render between two blocks, so that nothing half-written is left.
#pragma once

namespace render {

void catchInterrupts();  // SIGINT, SIGTERM and SIGHUP set the flag instead of killing
bool interrupted();

}  // namespace render
