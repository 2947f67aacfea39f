/*
 * Turns mouse, wheel and key input into a value from 0 to 1 and picks the strip frame that shows
 * it. A press opens the edit gesture and fixes how the drag is read, moves change the value, and
 * the release closes the gesture. Wheel steps, arrow keys and the reset are complete gestures of
 * their own and leave the drag state alone.
 */
#include "CAnimKnob.h"

#include <cmath>

#include "AEffGUIEditor.h"

namespace {

constexpr double kRangePixels = 200.0;
constexpr double kFineRangePixels = 300.0;
constexpr double kTravelDegrees = 300.0;
constexpr double kStep = 0.1;       // a wheel step or an arrow key
constexpr double kFineStep = 0.01;  // the same with Shift

}  // namespace

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                     long heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background),
      subPixmaps(subPixmaps),
      heightOfOneImage(heightOfOneImage),
      offset(offset) {
    defaultValue = 0.5f;
}

long CAnimKnob::frameFor(float v) const {
    // Rounding down keeps the last frame for the full value: with 5 frames, 0.5 gives frame 2 and
    // 0.99 gives 3.96, so frame 3.
    const double f = std::floor(static_cast<double>(v) * (subPixmaps - 1));
    if (!(f > 0.0)) return 0;
    return f >= subPixmaps - 1 ? subPixmaps - 1 : static_cast<long>(f);
}

void CAnimKnob::draw(CDrawContext* context) {
    drawFrame(context, frameFor(value), heightOfOneImage, offset);
}

float CAnimKnob::angleValue(const CPoint& where) const {
    constexpr double pi = 3.14159265358979323846;
    const double dx = where.x + 0.5 - (size.left + size.right) / 2.0;
    const double dy = where.y + 0.5 - (size.top + size.bottom) / 2.0;
    const double degrees = std::atan2(dx, -dy) * 180.0 / pi;  // clockwise from straight up
    // Straight up is 0 degrees and gives 150 / 300 = 0.5; due right gives 240 / 300 = 0.8. In the
    // 60 degree gap at the bottom the value clamps to the nearer end.
    return clampUnit((degrees + kTravelDegrees / 2) / kTravelDegrees);
}

void CAnimKnob::onMouseDown(const CPoint& where, long buttons) {
    if (!(buttons & kLButton) || modifierClickTaken(buttons)) return;
    if (buttons & kControl) return changeAlone(defaultValue, mouseContext());
    beginEdit();
    dragging = true;
    // Decided once per press, so Alt or a new knob mode takes effect only at the next press.
    followAngle = (buttons & kAlt) || AEffGUIEditor::getKnobMode() != kLinearMode;
    fine = (buttons & kShift) != 0;
    anchorValue = value;
    anchor = where;
    if (followAngle) changeTo(angleValue(where), mouseContext());
}

void CAnimKnob::onMouseMoved(const CPoint& where, long buttons) {
    if (!dragging) return;
    if (followAngle) return changeTo(angleValue(where), mouseContext());
    // Shift pressed or released during the drag: go on from here at the other speed.
    if (((buttons & kShift) != 0) != fine) {
        fine = !fine;
        // Without a new anchor the value would jump: 60 pixels of travel are worth 0.3 at normal
        // speed but 0.2 at the fine one.
        anchorValue = value;
        anchor = where;
    }
    // y grows downwards, hence the swapped order; 20 pixels up and 20 right add up to 40, or 0.2
    // of the range.
    const double travel = (anchor.y - where.y) + (where.x - anchor.x);
    changeTo(clampUnit(anchorValue + travel / (fine ? kFineRangePixels : kRangePixels)),
             mouseContext());
}

void CAnimKnob::onMouseUp(const CPoint& where, long buttons) {
    if (!dragging) return;
    dragging = false;
    endEdit();
}

bool CAnimKnob::onWheel(const CPoint& where, float distance, long buttons) {
    const double step = (buttons & kShift) ? kFineStep : kStep;
    changeAlone(clampUnit(value + distance * step), mouseContext());
    return true;
}

bool CAnimKnob::onKeyDown(const VstKeyCode& key) {
    double direction;
    switch (key.virt) {
        case VKEY_UP:
        case VKEY_RIGHT: direction = 1.0; break;
        case VKEY_DOWN:
        case VKEY_LEFT: direction = -1.0; break;
        default: return false;
    }
    const double step = (key.modifier & MODIFIER_SHIFT) ? kFineStep : kStep;
    changeAlone(clampUnit(value + direction * step), nullptr);
    return true;
}
