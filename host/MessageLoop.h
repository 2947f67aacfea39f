// The thread's message loop on Windows, where a plug-in's windows and its system timers live: the
// host library's main loops (VST 3's run loop, the CLAP host's) turn it the same way.
#pragma once

namespace pluginhost {

// Waits up to the time given for a message to arrive, then dispatches every message waiting.
void dispatchMessages(int milliseconds);

}  // namespace pluginhost
