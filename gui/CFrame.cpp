/*
 * Ties the panel's drawing and input to one offscreen image. Each idle takes window input and
 * parameter changes first and then repaints the controls they left dirty, while redrawNow repaints
 * one control without waiting for that. A press goes to the topmost control under the pointer; a
 * left press also captures the moves and the release that follow, wherever the pointer goes.
 */
#include "CFrame.h"

#include "AEffGUIEditor.h"
#include "CBitmap.h"
#include "CControl.h"
#include "Input.h"

CFrame::CFrame(const CRect& size, void* parentWindow, AEffGUIEditor* editor)
    : size(size), editor(editor), context(size.width(), size.height()) {
    if (parentWindow) window = PlatformWindow::create(parentWindow, context, *this);
}

CFrame::~CFrame() {
    // The window refers to context and delivers events to this frame, so it closes while the
    // controls are still alive.
    window.reset();
    for (CControl* control : views) delete control;
    if (background) background->forget();
}

void CFrame::setBackground(CBitmap* bitmap) {
    // Taking the new reference before dropping the old one keeps the bitmap alive when the same
    // one is set again.
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
}

bool CFrame::addView(CControl* control) {
    if (!control) return false;
    control->attach(this);
    views.push_back(control);
    return true;
}

void CFrame::drawRegion(const CRect& region) {
    context.setClipRect(region);
    if (background)
        background->draw(&context, CRect(0, 0, background->getWidth(), background->getHeight()),
                         CPoint(0, 0));
    // Neighbours that overlap the region are drawn again too, because the background has just
    // painted over their part of it.
    for (CControl* control : views)
        if (control->getViewSize().intersects(region)) control->drawTo(&context);
    context.resetClipRect();
}

void CFrame::show(const CRect& area) {
    if (window) window->show(context, area.intersection(context.bounds()));
}

void CFrame::idle() {
    if (!drawnOnce) {
        drawnOnce = true;
        drawRegion(context.bounds());
        for (CControl* control : views) control->markDrawn();
        show(context.bounds());
    }
    if (window) window->pollEvents();
    if (editor) editor->takeParameterChanges();

    std::vector<CControl*> changed;
    for (CControl* control : views)
        if (control->isDirty()) changed.push_back(control);
    // All regions are drawn before the first is shown, so where changed controls overlap, each
    // rectangle shown already holds both changes.
    for (CControl* control : changed) drawRegion(control->getViewSize());
    for (CControl* control : changed) {
        control->markDrawn();
        show(control->getViewSize());
    }
}

void CFrame::redrawNow(CControl* control) {
    drawRegion(control->getViewSize());
    control->markDrawn();
    show(control->getViewSize());
}

CControl* CFrame::controlAt(const CPoint& where) const {
    // Backwards, because views added later are drawn over earlier ones.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->getViewSize().pointInside(where)) return *it;
    return nullptr;
}

void CFrame::onMouseDown(const CPoint& where, long buttons) {
    if (mouseCapture) {
        if (!(buttons & kLButton)) return;  // another button during a drag
        onMouseUp(where, buttons);          // the release of the last drag went missing
    }
    CControl* control = controlAt(where);
    // A click beside all controls clears the focus, and keys are then reported as not handled.
    focus = control;
    if (!control) return;
    // Only the left button captures; after a press of another button the control gets neither
    // moves nor a release.
    if (buttons & kLButton) mouseCapture = control;
    control->onMouseDown(where, buttons);
}

void CFrame::onMouseMoved(const CPoint& where, long buttons) {
    if (mouseCapture) mouseCapture->onMouseMoved(where, buttons);
}

void CFrame::onMouseUp(const CPoint& where, long buttons) {
    CControl* control = mouseCapture;
    // Cleared before the call, so the frame is already out of the drag while the control handles
    // the release.
    mouseCapture = nullptr;
    if (control) control->onMouseUp(where, buttons);
}

void CFrame::onWheel(const CPoint& where, float distance, long buttons) {
    if (CControl* control = controlAt(where)) control->onWheel(where, distance, buttons);
}

bool CFrame::onKeyDown(VstKeyCode& key) { return focus && focus->onKeyDown(key); }

bool CFrame::onKeyUp(VstKeyCode& key) { return focus && focus->onKeyUp(key); }
