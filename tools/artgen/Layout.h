// The editor's layout as the drawing code measures it, in doubles: each control's rectangle by
// name, for the labels placed from it. Sizes and places all come from the editor's own table.
#pragma once

#include "MyVstLayout.h"

struct Rect {
    double left, top, right, bottom;
    double centreX() const { return (left + right) / 2; }
    double centreY() const { return (top + bottom) / 2; }
};

constexpr Rect rectOf(const layout::Control& c) {
    return {double(c.rect.left), double(c.rect.top), double(c.rect.right), double(c.rect.bottom)};
}

// The control showing the parameter; one without a control does not compile.
constexpr Rect rectOf(int tag) { return rectOf(layout::kControls[layout::rowOf(tag)]); }

namespace control {
constexpr Rect freq = rectOf(kFreq);
constexpr Rect q = rectOf(kQ);
constexpr Rect sync = rectOf(kSync);
constexpr Rect filterType = rectOf(kFilterType);
constexpr Rect modSource = rectOf(kModSource);
constexpr Rect lfoRateMultiple = rectOf(kLfoRateMultiple);
constexpr Rect lfoRate = rectOf(kLfoRate);
constexpr Rect lfoEffect = rectOf(kLfoEffect);
constexpr Rect envEffect = rectOf(kEnvEffect);
constexpr Rect sens = rectOf(kSens);
constexpr Rect bitCrush = rectOf(kBitCrush);
constexpr Rect beat = rectOf(kBeat);
constexpr Rect reverseEnv = rectOf(kReverseEnv);
constexpr Rect scrambleDry = rectOf(kScrambleDry);
constexpr Rect scrambleWet = rectOf(kScrambleWet);
constexpr Rect mix = rectOf(kMix);
constexpr Rect outputVolume = rectOf(kOutputVolume);
}  // namespace control

// The knob turns clockwise from 150 degrees left of straight up to 150 degrees right of it.
constexpr double kKnobSweepDegrees = 300.0;
