/*
 * Turns the pointer's height within the control into one of iMaxPositions evenly spaced values,
 * and the value back into a frame of the strip. A left press begins an edit that the release ends,
 * and moves change the value in between; a press with Ctrl sets the default without starting a
 * drag.
 */
#include "CVerticalSwitch.h"

#include "Input.h"

CVerticalSwitch::CVerticalSwitch(const CRect& size, CControlListener* listener, long tag,
                                 long subPixmaps, long heightOfOneImage, long iMaxPositions,
                                 CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background),
      subPixmaps(subPixmaps),
      heightOfOneImage(heightOfOneImage),
      iMaxPositions(iMaxPositions),
      offset(offset) {
    defaultValue = 0.0f;
}

long CVerticalSwitch::frameFor(float v) const {
    const double f = static_cast<double>(v) * (subPixmaps - 1) + 0.5;
    // The negated comparison also catches NaN, whose conversion to long would be undefined.
    if (!(f > 0.0)) return 0;
    return f >= subPixmaps - 1 ? subPixmaps - 1 : static_cast<long>(f);
}

void CVerticalSwitch::draw(CDrawContext* context) {
    drawFrame(context, frameFor(value), heightOfOneImage, offset);
}

float CVerticalSwitch::valueAt(const CPoint& where) const {
    if (iMaxPositions < 2 || size.height() <= 0) return 0.0f;
    // With top 20, height 90 and 3 positions, y = 70 gives 50 * 3 / 90 = 1, and so the value 1 / 2
    // = 0.5.
    long position = (where.y - size.top) * iMaxPositions / size.height();
    // A drag may leave the control, so the position is held at the first or last one.
    if (where.y < size.top) position = 0;
    if (position >= iMaxPositions) position = iMaxPositions - 1;
    return static_cast<float>(static_cast<double>(position) / (iMaxPositions - 1));
}

void CVerticalSwitch::onMouseDown(const CPoint& where, long buttons) {
    if (!(buttons & kLButton) || modifierClickTaken(buttons)) return;
    if (buttons & kControl) return changeAlone(defaultValue, mouseContext());
    beginEdit();
    dragging = true;
    changeTo(valueAt(where), mouseContext());
}

void CVerticalSwitch::onMouseMoved(const CPoint& where, long buttons) {
    if (dragging) changeTo(valueAt(where), mouseContext());
}

void CVerticalSwitch::onMouseUp(const CPoint& where, long buttons) {
    if (!dragging) return;
    dragging = false;
    endEdit();
}
