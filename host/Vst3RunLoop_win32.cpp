// The run loop on Windows: views are children of an HWND and run on the thread's message queue,
// their timers among its messages; the loop waits for messages and dispatches them, as a host's
// message loop does. There are no file descriptors to wait on.
#include <windows.h>

#include "Vst3Plugin.h"

namespace vst3host {

using namespace vst3;

const char* const RunLoop::kPlatformType = kPlatformTypeHWND;

tresult RunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor) {
    if (!handler) return kInvalidArgument;
    log_.record({HostCall::registerEventHandler});
    return kNotImplemented;
}

void RunLoop::dispatch(int milliseconds) {
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(milliseconds), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace vst3host
