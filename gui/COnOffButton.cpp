/*
 * Flips the value on a left press, inside an edit that lasts until the release. The style decides
 * whether the button is redrawn before or after the listener is told.
 */
#include "COnOffButton.h"

#include "CFrame.h"
#include "Input.h"

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag,
                           CBitmap* background, long style)
    : CControl(size, listener, tag, background), style(style) {
    defaultValue = 0.0f;
}

void COnOffButton::draw(CDrawContext* context) {
    drawFrame(context, value == 0.0f ? 0 : 1, size.height(), CPoint(0, 0));
}

void COnOffButton::onMouseDown(const CPoint& where, long buttons) {
    if (!(buttons & kLButton) || modifierClickTaken(buttons)) return;
    beginEdit();
    pressed = true;
    // A value of 0.4 already shows the lower half, so a click that takes it to 1.0 leaves the
    // picture unchanged.
    value = value >= 1.0f ? 0.0f : 1.0f;
    CFrame* frame = getFrame();
    if (style == kPreListenerUpdate && frame) frame->redrawNow(this);
    if (listener) listener->valueChanged(mouseContext(), this);
    if (style == kPostListenerUpdate && frame) frame->redrawNow(this);
}

void COnOffButton::onMouseUp(const CPoint& where, long buttons) {
    // A release without an accepted press must not end an edit that was not begun.
    if (!pressed) return;
    pressed = false;
    endEdit();
}
