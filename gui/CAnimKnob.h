// A knob drawn from a strip of frames stacked top to bottom: frame floor(value x (frames - 1)).
// Dragged, turned with the wheel, stepped with the arrow keys; Ctrl and click resets it to 0.5.
#pragma once

#include "CControl.h"

class CAnimKnob : public CControl {
public:
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
              long heightOfOneImage, CBitmap* background, const CPoint& offset);

    void onMouseDown(const CPoint& where, long buttons) override;
    void onMouseMoved(const CPoint& where, long buttons) override;
    void onMouseUp(const CPoint& where, long buttons) override;
    bool onWheel(const CPoint& where, float distance, long buttons) override;
    bool onKeyDown(const VstKeyCode& key) override;

protected:
    void draw(CDrawContext* context) override;

private:
    // The frame shown for value: clamped to the strip, 0 for NaN.
    long frameFor(float v) const;
    // The value for the pointer's angle around the centre over the knob's travel of 300 degrees,
    // from 150 degrees left of straight up (0.0) clockwise to 150 degrees right of it (1.0).
    float angleValue(const CPoint& where) const;

    long subPixmaps;
    long heightOfOneImage;
    CPoint offset;

    bool dragging = false;
    bool followAngle = false;
    bool fine = false;  // Shift: 300 pixels for the full range instead of 200
    float anchorValue = 0.0f;
    CPoint anchor;
};
