// A button with two states drawn from an image of two halves: the upper one at 0.0, the lower one
// for any other value. A click, with or without modifier keys, sets 0.0 from 1.0 or more and 1.0
// from anything else.
#pragma once

#include "CControl.h"

enum COnOffButtonStyle : long {
    kPreListenerUpdate = 0,   // shows the new state before the listener hears of it
    kPostListenerUpdate = 1,  // tells the listener first, then shows the new state
};

class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 long style = kPreListenerUpdate);

    void onMouseDown(const CPoint& where, long buttons) override;
    void onMouseUp(const CPoint& where, long buttons) override;

protected:
    void draw(CDrawContext* context) override;

private:
    long style;
    bool pressed = false;
};
