/*
 * Names Win32 as the window system and passes the host's window handle on unchanged.
 */
#include "GuiApi.h"

namespace clapplugin::gui_api {

const char* const kName = CLAP_WINDOW_API_WIN32;

void* parentOf(const clap_window_t& window) { return window.win32; }

}  // namespace clapplugin::gui_api
