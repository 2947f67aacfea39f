// The one seam between the kit and a window system. The frame draws into its offscreen image; a
// platform window only shows that image inside the host's window and hands the user's input back
// to the frame. One implementation per platform (x11/, win32/).
#pragma once

#include <memory>

#include "CDrawContext.h"
#include "CRect.h"
#include "aeffeditor.h"

// Where a platform window delivers input: the frame. Points are in the window's pixels; buttons
// is a mask of CButtonState bits.
class PlatformEventSink {
public:
    virtual void onMouseDown(const CPoint& where, long buttons) = 0;
    virtual void onMouseMoved(const CPoint& where, long buttons) = 0;
    virtual void onMouseUp(const CPoint& where, long buttons) = 0;
    // distance in wheel steps, positive away from the user
    virtual void onWheel(const CPoint& where, float distance, long buttons) = 0;
    virtual bool onKeyDown(VstKeyCode& key) = 0;
    virtual bool onKeyUp(VstKeyCode& key) = 0;

protected:
    ~PlatformEventSink() = default;
};

class PlatformWindow {
public:
    // A child window of parent (the host's native window handle) as large as image, shown; null
    // when the window system refuses. The window shows image whenever the system asks it to
    // repaint, so image must outlive it.
    static std::unique_ptr<PlatformWindow> create(void* parent, const CDrawContext& image,
                                                  PlatformEventSink& sink);
    virtual ~PlatformWindow() = default;  // destroys the native window

    // Hands every event that is waiting to the sink, on the calling (user-interface) thread.
    virtual void pollEvents() = 0;
    // Puts this part of image on the screen.
    virtual void show(const CDrawContext& image, const CRect& area) = 0;
};
