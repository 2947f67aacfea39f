// The controls' common part: a value from 0 to 1 shown from a bitmap, a tag, and a listener told
// of every change the user makes. setValue only stores; the frame redraws a control whose value
// differs from the value it last drew.
#pragma once

#include <cstdint>

#include "CRect.h"
#include "Input.h"
#include "aeffeditor.h"

class CBitmap;
class CControl;
class CDrawContext;
class CFrame;

class CControlListener {
public:
    // The user changed the control's value; context is null for key input.
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
    // Asked before a click made with a modifier key held (buttons has the CButtonState bits);
    // nonzero means the listener took the click and the control does nothing with it.
    virtual long controlModifierClicked(CDrawContext* context, CControl* control, long buttons) = 0;

protected:
    ~CControlListener() = default;
};

class CControl {
public:
    // Takes its own reference to background, dropped when the control goes.
    CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background);
    virtual ~CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    void setValue(float newValue) { value = newValue; }
    float getValue() const { return value; }
    float getDefaultValue() const { return defaultValue; }
    long getTag() const { return tag; }
    const CRect& getViewSize() const { return size; }
    CControlListener* getListener() const { return listener; }

    // Transparency leaves out the colour key of a standard bitmap (PNG alpha blends regardless).
    void setTransparency(bool state) { transparent = state; }
    bool getTransparency() const { return transparent; }

    // Input, routed by the frame: the mouse to the control under it (and, while the left button
    // is held, to the control it went down on), keys to the control clicked last.
    virtual void onMouseDown(const CPoint& where, long buttons) {}
    virtual void onMouseMoved(const CPoint& where, long buttons) {}
    virtual void onMouseUp(const CPoint& where, long buttons) {}
    virtual bool onWheel(const CPoint& where, float distance, long buttons) { return false; }
    virtual bool onKeyDown(const VstKeyCode& key) { return false; }
    virtual bool onKeyUp(const VstKeyCode& key) { return false; }

    // For the frame: draws (counted, so that tests can see each redraw) and tracks the value
    // last drawn. Equal means equal bits, so a NaN that was drawn is not drawn again.
    void drawTo(CDrawContext* context);
    bool isDirty() const;
    void markDrawn() { lastDrawn = value; }
    int getDrawCount() const { return drawCount; }
    void attach(CFrame* owner) { frame = owner; }
    CFrame* getFrame() const { return frame; }

protected:
    virtual void draw(CDrawContext* context) = 0;
    void drawFrame(CDrawContext* context, long frameIndex, long frameHeight, const CPoint& offset);

    // One gesture reaches the host as begin edit, the changes, end edit, all with the tag.
    void beginEdit();
    void endEdit();
    // Stores v and tells the listener, unless the control already holds v.
    void changeTo(float v, CDrawContext* context);
    // One change made as a gesture of its own (a wheel step, a key, a click on the default).
    void changeAlone(float v, CDrawContext* context);
    // A click with a modifier held goes to the listener first; true when the listener took it.
    bool modifierClickTaken(long buttons);
    // The frame's image, handed to the listener for mouse input.
    CDrawContext* mouseContext() const;

    CRect size;
    CControlListener* listener;
    long tag;
    CBitmap* background;
    float value = 0.0f;
    float defaultValue = 0.5f;

private:
    float lastDrawn = 0.0f;
    int drawCount = 0;
    bool transparent = false;
    CFrame* frame = nullptr;
};

float clampUnit(double v);
