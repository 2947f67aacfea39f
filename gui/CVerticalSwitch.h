// A switch of a few positions stacked top to bottom, drawn from a strip of frames. A click, or a
// drag with the button held, selects the position under the pointer; the value is the position
// divided by the number of positions less one. Ctrl and click resets it to 0.0.
#pragma once

#include "CControl.h"

class CVerticalSwitch : public CControl {
public:
    CVerticalSwitch(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                    long heightOfOneImage, long iMaxPositions, CBitmap* background,
                    const CPoint& offset);

    void onMouseDown(const CPoint& where, long buttons) override;
    void onMouseMoved(const CPoint& where, long buttons) override;
    void onMouseUp(const CPoint& where, long buttons) override;

protected:
    void draw(CDrawContext* context) override;

private:
    // The frame shown for value: int(value x (frames - 1) + 0.5), clamped, 0 for NaN.
    long frameFor(float v) const;
    float valueAt(const CPoint& where) const;

    long subPixmaps;
    long heightOfOneImage;
    long iMaxPositions;
    CPoint offset;
    bool dragging = false;
};
