// The main loop on Windows: editors are children of an HWND and run on the thread's message
// queue, where the loop waits and dispatches; there are no file descriptors to watch.
#include "ClapHost.h"
#include "MessageLoop.h"

namespace claphost {

const char* const Plugin::kWindowApi = CLAP_WINDOW_API_WIN32;

const void* Plugin::descriptorSupport() { return nullptr; }

void Plugin::wait(int milliseconds) { pluginhost::dispatchMessages(milliseconds); }

}  // namespace claphost
