// The editor's panel: owns its controls, draws them over the background into an offscreen image
// and, when it has a parent window, shows that image in a platform window inside the parent.
// Everything here runs on the user-interface thread.
#pragma once

#include <memory>
#include <vector>

#include "CDrawContext.h"
#include "CRect.h"
#include "PlatformWindow.h"

class AEffGUIEditor;
class CBitmap;
class CControl;

class CFrame final : public PlatformEventSink {
public:
    // With a null parent the frame has no window and draws offscreen only.
    CFrame(const CRect& size, void* parentWindow, AEffGUIEditor* editor);
    ~CFrame();  // deletes the controls, drops the background, closes the window
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // Drawn at the top left corner beneath all controls; the frame holds its own reference.
    void setBackground(CBitmap* bitmap);

    // The frame owns the control from here on; controls are drawn in the order added.
    bool addView(CControl* control);
    long getNbViews() const { return static_cast<long>(views.size()); }
    CControl* getView(long index) const { return views.at(index); }

    AEffGUIEditor* getEditor() const { return editor; }
    const CRect& getViewSize() const { return size; }
    bool hasWindow() const { return window != nullptr; }

    // The offscreen image as last drawn.
    const CDrawContext& getOffscreen() const { return context; }
    CDrawContext* getContext() { return &context; }

    // The window's waiting events, then the editor's handed-over parameter changes, then a
    // redraw of every control whose value changed (the first idle draws everything), shown.
    void idle();
    // Redraws one control's rectangle at once and shows it.
    void redrawNow(CControl* control);

    // Input, from the platform window (or a test standing in for it).
    void onMouseDown(const CPoint& where, long buttons) override;
    void onMouseMoved(const CPoint& where, long buttons) override;
    void onMouseUp(const CPoint& where, long buttons) override;
    void onWheel(const CPoint& where, float distance, long buttons) override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;

private:
    // The background there, and every control that meets it in the order added, clipped to it.
    void drawRegion(const CRect& region);
    void show(const CRect& area);
    CControl* controlAt(const CPoint& where) const;  // the one on top

    CRect size;
    AEffGUIEditor* editor;
    CBitmap* background = nullptr;
    std::vector<CControl*> views;
    CControl* mouseCapture = nullptr;  // the control the left button went down on
    CControl* focus = nullptr;         // the control clicked last
    bool drawnOnce = false;
    CDrawContext context;
    std::unique_ptr<PlatformWindow> window;  // last: goes first, before the image it shows
};
