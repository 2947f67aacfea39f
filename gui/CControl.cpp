/*
 * Carries a user's change from a derived control to the listener, and the gesture around it
 * through the frame to the editor. Without a frame or editor the gesture calls do nothing, yet the
 * value still changes and the listener is still told.
 */
#include "CControl.h"

#include <cstring>

#include "AEffGUIEditor.h"
#include "CBitmap.h"
#include "CFrame.h"

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : size(size), listener(listener), tag(tag), background(background) {
    if (background) background->remember();
}

CControl::~CControl() {
    if (background) background->forget();
}

void CControl::drawTo(CDrawContext* context) {
    ++drawCount;
    draw(context);
}

bool CControl::isDirty() const {
    uint32_t a, b;
    // Comparing as floats would find NaN unequal to itself and redraw it for ever.
    std::memcpy(&a, &value, sizeof a);
    std::memcpy(&b, &lastDrawn, sizeof b);
    return a != b;
}

void CControl::drawFrame(CDrawContext* context, long frameIndex, long frameHeight,
                         const CPoint& offset) {
    if (!background) return;
    // Frames are stacked downwards: frame 3 at a height of 40 starts 120 pixels below offset.
    const CPoint source(offset.x, offset.y + frameIndex * frameHeight);
    if (transparent)
        background->drawTransparent(context, size, source);
    else
        background->draw(context, size, source);
}

void CControl::beginEdit() {
    if (frame && frame->getEditor()) frame->getEditor()->beginEdit(tag);
}

void CControl::endEdit() {
    if (frame && frame->getEditor()) frame->getEditor()->endEdit(tag);
}

void CControl::changeTo(float v, CDrawContext* context) {
    if (v == value) return;
    // Stored before the call, so a listener that reads getValue sees the new value.
    value = v;
    if (listener) listener->valueChanged(context, this);
}

void CControl::changeAlone(float v, CDrawContext* context) {
    // Tested here as well as in changeTo, so that an unchanged value does not send the host an
    // empty gesture.
    if (v == value) return;
    beginEdit();
    changeTo(v, context);
    endEdit();
}

bool CControl::modifierClickTaken(long buttons) {
    if (!(buttons & kModifierKeys) || !listener) return false;
    return listener->controlModifierClicked(mouseContext(), this, buttons) != 0;
}

CDrawContext* CControl::mouseContext() const { return frame ? frame->getContext() : nullptr; }

float clampUnit(double v) {
    if (!(v > 0.0)) return 0.0f;  // NaN too
    if (v > 1.0) return 1.0f;
    return static_cast<float>(v);
}
