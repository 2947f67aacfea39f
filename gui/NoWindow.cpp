// For a platform whose window is not written yet: the frame draws offscreen and shows nothing.
#include "PlatformWindow.h"

std::unique_ptr<PlatformWindow> PlatformWindow::create(void*, const CDrawContext&,
                                                       PlatformEventSink&) {
    return nullptr;
}
