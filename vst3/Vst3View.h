// The editor: the plug-in's view inside a window the host owns, the host's frame that resizes it,
// the content scale, and on Linux the host's run loop that drives the view's timers and sockets.
#pragma once

#include "Vst3Base.h"

namespace vst3 {

// In pixels on Windows and X11.
struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The kinds of parent that IPlugView::attached receives: a window handle (HWND) on Windows, an
// X11 window id that the view embeds its own window into with XEmbed on Linux.
inline constexpr const char* kPlatformTypeHWND = "HWND";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

class IPlugFrame;

// The view. It makes its own window in attached and takes it away in removed; the parent stays
// the host's. Keys come from the host, never from the window system, and onKeyDown answers
// kResultTrue only for a key the view used. The view resizes its window only in onSize.
class IPlugView : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

    virtual tresult VST3_CALL isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult VST3_CALL attached(void* parent, FIDString type) = 0;
    virtual tresult VST3_CALL removed() = 0;
    virtual tresult VST3_CALL onWheel(float distance) = 0;
    virtual tresult VST3_CALL onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult VST3_CALL onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult VST3_CALL getSize(ViewRect* size) = 0;
    virtual tresult VST3_CALL onSize(ViewRect* newSize) = 0;
    virtual tresult VST3_CALL onFocus(TBool state) = 0;
    virtual tresult VST3_CALL setFrame(IPlugFrame* frame) = 0;
    virtual tresult VST3_CALL canResize() = 0;
    virtual tresult VST3_CALL checkSizeConstraint(ViewRect* rect) = 0;
};

// The host's side of a view. After resizeView the host resizes its window and, if the size
// changed, calls the view's onSize within the same call.
class IPlugFrame : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

    virtual tresult VST3_CALL resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

// Asked of the view. A view that takes the factor answers kResultTrue and asks for its new size
// through IPlugFrame::resizeView.
class IPlugViewContentScaleSupport : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

    using ScaleFactor = float;

    virtual tresult VST3_CALL setContentScaleFactor(ScaleFactor factor) = 0;
};

// Linux has no run loop of its own for a plug-in: the host's, asked of its frame or of its
// context, calls a registered handler when the handler's file descriptor is readable and a timer
// every interval until it is unregistered.
using TimerInterval = uint64_t;  // in milliseconds
using FileDescriptor = int;

class IEventHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

    virtual void VST3_CALL onFDIsSet(FileDescriptor fd) = 0;
};

class ITimerHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

    virtual void VST3_CALL onTimer() = 0;
};

class IRunLoop : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

    virtual tresult VST3_CALL registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult VST3_CALL unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult VST3_CALL registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult VST3_CALL unregisterTimer(ITimerHandler* handler) = 0;
};

}  // namespace vst3
