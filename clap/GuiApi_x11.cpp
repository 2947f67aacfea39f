/*
 * Names X11 as the window system and widens the host's window number to a pointer-sized handle.
 */
#include <cstdint>

#include "GuiApi.h"

namespace clapplugin::gui_api {

const char* const kName = CLAP_WINDOW_API_X11;

void* parentOf(const clap_window_t& window) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(window.x11));
}

}  // namespace clapplugin::gui_api
