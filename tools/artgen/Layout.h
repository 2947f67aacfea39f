// Where the editor puts its controls (left, top, right, bottom in window pixels; right and bottom
// just outside), and the sizes of the images. The panel's labels are placed from these.
#pragma once

struct Rect {
    double left, top, right, bottom;
    double centreX() const { return (left + right) / 2; }
    double centreY() const { return (top + bottom) / 2; }
};

constexpr int kPanelWidth = 422;
constexpr int kPanelHeight = 318;

constexpr int kKnobWidth = 49;
constexpr int kKnobFrameHeight = 48;
constexpr int kKnobFrames = 63;
constexpr int kSwitchWidth = 25;
constexpr int kSwitchFrameHeight = 77;
constexpr int kSwitchFrames = 3;
constexpr int kButtonSize = 20;
constexpr int kButtonFrames = 2;

// The knob turns clockwise from 150 degrees left of straight up to 150 degrees right of it.
constexpr double kKnobSweepDegrees = 300.0;

namespace layout {
constexpr Rect freq{35, 54, 84, 102};
constexpr Rect q{100, 54, 149, 102};
constexpr Rect sync{300, 140, 320, 160};
constexpr Rect filterType{170, 47, 195, 124};
constexpr Rect modSource{45, 144, 70, 221};
constexpr Rect lfoRateMultiple{263, 144, 288, 221};
constexpr Rect lfoRate{315, 155, 364, 203};
constexpr Rect lfoEffect{205, 155, 254, 203};
constexpr Rect envEffect{130, 155, 179, 203};
constexpr Rect sens{250, 54, 299, 102};
constexpr Rect bitCrush{350, 54, 399, 102};
constexpr Rect beat{50, 245, 99, 293};
constexpr Rect reverseEnv{125, 140, 145, 160};
constexpr Rect scrambleDry{192, 270, 212, 290};
constexpr Rect scrambleWet{192, 247, 212, 267};
constexpr Rect mix{257, 245, 306, 293};
constexpr Rect outputVolume{323, 245, 372, 293};
}  // namespace layout

enum class Kind { Knob, Switch, Button };

// The controls in the order the editor adds them, with the values the preview shows.
struct PreviewControl {
    Kind kind;
    Rect rect;
    double value;
};

constexpr PreviewControl kPreviewControls[] = {
    {Kind::Knob, layout::freq, 0.62},              // kFreq
    {Kind::Knob, layout::q, 0.35},                 // kQ
    {Kind::Button, layout::sync, 1.0},             // kSync
    {Kind::Switch, layout::filterType, 0.0},       // kFilterType
    {Kind::Switch, layout::modSource, 0.5},        // kModSource
    {Kind::Switch, layout::lfoRateMultiple, 1.0},  // kLfoRateMultiple
    {Kind::Knob, layout::lfoRate, 0.45},           // kLfoRate
    {Kind::Knob, layout::lfoEffect, 0.7},          // kLfoEffect
    {Kind::Knob, layout::envEffect, 0.25},         // kEnvEffect
    {Kind::Knob, layout::sens, 0.5},               // kSens
    {Kind::Knob, layout::bitCrush, 0.0},           // kBitCrush
    {Kind::Knob, layout::beat, 3.0 / 6.0},         // kBeat
    {Kind::Button, layout::reverseEnv, 0.0},       // kReverseEnv
    {Kind::Button, layout::scrambleDry, 0.0},      // kScrambleDry
    {Kind::Button, layout::scrambleWet, 1.0},      // kScrambleWet
    {Kind::Knob, layout::mix, 0.8},                // kMix
    {Kind::Knob, layout::outputVolume, 0.75},      // kOutputVolume
};
