// The window system whose windows the editor embeds in, the one platform seam of the CLAP
// plug-in: X11 on Linux, Win32 on Windows.
#pragma once

#include "ClapExtensions.h"

namespace clapplugin::gui_api {

// The api of clap_window that the editor takes.
extern const char* const kName;
// The host's window as the native handle that adapter::Editor takes.
void* parentOf(const clap_window_t& window);

}  // namespace clapplugin::gui_api
