// The editor's panel as data: the images it is drawn from and its 17 controls, in the order the
// editor adds them. The editor, the art generator and the tests all place the controls from here.
#pragma once

#include "Identity.h"
#include "ImageIds.h"
#include "ParameterTable.h"

namespace layout {

// An image resource: frames of width x frameHeight pixels, stacked from the top.
struct Image {
    long id;
    int width;
    int frameHeight;
    int frames;
    constexpr int height() const { return frameHeight * frames; }
};

// The panel picture fixes the window's size.
inline constexpr Image kPanelImage{IDB_PANEL, identity::kPanelWidth, identity::kPanelHeight, 1};
inline constexpr Image kKnobImage{IDB_KNOB, 49, 48, 63};
inline constexpr Image kSwitchImage{IDB_SWITCH, 25, 77, 3};
inline constexpr Image kButtonImage{IDB_BUTTON, 20, 20, 2};  // off above, on below

enum class Kind { Knob, Switch, Button };

constexpr const Image& imageOf(Kind kind) {
    return kind == Kind::Knob ? kKnobImage : kind == Kind::Switch ? kSwitchImage : kButtonImage;
}

// In window pixels; right and bottom lie just outside. Each is one frame of its kind's image.
struct Rect {
    int left, top, right, bottom;
};

// The tag is the index of the parameter the control shows and changes.
struct Control {
    int tag;
    Kind kind;
    Rect rect;
};

// In the order the editor adds the controls, which is the order they are drawn in: where two
// overlap by a few pixels (Sync over LFO Rate, Reverse Env over Env Eff) the later one is on top.
inline constexpr Control kControls[] = {
    {kFreq, Kind::Knob, {35, 54, 84, 102}},
    {kQ, Kind::Knob, {100, 54, 149, 102}},
    {kSync, Kind::Button, {300, 140, 320, 160}},
    {kFilterType, Kind::Switch, {170, 47, 195, 124}},
    {kModSource, Kind::Switch, {45, 144, 70, 221}},
    {kLfoRateMultiple, Kind::Switch, {263, 144, 288, 221}},
    {kLfoRate, Kind::Knob, {315, 155, 364, 203}},
    {kLfoEffect, Kind::Knob, {205, 155, 254, 203}},
    {kEnvEffect, Kind::Knob, {130, 155, 179, 203}},
    {kSens, Kind::Knob, {250, 54, 299, 102}},
    {kBitCrush, Kind::Knob, {350, 54, 399, 102}},
    {kBeat, Kind::Knob, {50, 245, 99, 293}},
    {kReverseEnv, Kind::Button, {125, 140, 145, 160}},
    {kScrambleDry, Kind::Button, {192, 270, 212, 290}},
    {kScrambleWet, Kind::Button, {192, 247, 212, 267}},
    {kMix, Kind::Knob, {257, 245, 306, 293}},
    {kOutputVolume, Kind::Knob, {323, 245, 372, 293}},
};
inline constexpr int kControlCount = sizeof kControls / sizeof kControls[0];

// The row of the control with this tag; -1 for a parameter without a control.
constexpr int rowOf(long tag) {
    for (int row = 0; row < kControlCount; ++row)
        if (kControls[row].tag == tag) return row;
    return -1;
}

constexpr bool everyControlIsOneFrameOfItsImage() {
    for (const Control& c : kControls) {
        const Image& image = imageOf(c.kind);
        if (c.rect.right - c.rect.left != image.width ||
            c.rect.bottom - c.rect.top != image.frameHeight)
            return false;
    }
    return true;
}
static_assert(everyControlIsOneFrameOfItsImage(),
              "a control's rectangle is one frame of its image");

}  // namespace layout
