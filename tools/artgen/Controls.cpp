// The control strips: the knob, the three-position switch and the on/off button.
#include <cmath>

#include "Artwork.h"
#include "Layout.h"

namespace {

// Paints a single frame of a control into a cairo context, from back to front, so a later shape
// covers the earlier ones and the order of the steps is part of the picture. The knob, switch and
// button functions share no data: the frame, position or state passed in decides what changes
// between the images of a strip. Small helpers add circles and turn knob angles into cairo's. Line
// widths, caps and sources set on cr are not put back afterwards, so later strokes can inherit
// them.
constexpr double kPi = M_PI;

// Only adds to the path; the caller fills or strokes it. The new sub-path keeps cairo from joining
// an existing current point to the start of the arc with a straight line.
void circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

// Angles of the knob run clockwise from straight up; cairo's run clockwise from the right.
double cairoAngle(double degreesFromUp) { return (degreesFromUp - 90.0) * kPi / 180.0; }

// Both ends of the travel have a frame of their own, hence the division by frames - 1: frame 0
// gives minus half the sweep and the last frame plus half. The strip needs at least two frames.
double pointerDegrees(int frame) {
    return -kKnobSweepDegrees / 2 + kKnobSweepDegrees * frame / (layout::kKnobImage.frames - 1);
}

// The tip of radius 2.1 over the base of 2.9 leaves a dark border 0.8 wide. The gradient starts up
// and to the left of the centre, so light appears to fall from there.
void post(cairo_t* cr, double x, double y, Colour light, Colour deep) {
    circle(cr, x, y, 2.9);
    setColour(cr, rgb(34, 35, 40));
    cairo_fill(cr);
    cairo_pattern_t* tip = cairo_pattern_create_radial(x - 0.7, y - 0.8, 0.2, x, y, 2.1);
    cairo_pattern_add_color_stop_rgb(tip, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(tip, 1, deep.r, deep.g, deep.b);
    circle(cr, x, y, 2.1);
    cairo_set_source(cr, tip);
    cairo_fill(cr);
    cairo_pattern_destroy(tip);
}

}  // namespace

// Coordinates are fixed around the centre (24.5, 23), and the image size from the layout only
// bounds the shadow masks. Changing that size therefore neither moves nor scales the knob.
void drawKnobFrame(cairo_t* cr, const Fonts& fonts, int frame) {
    const double cx = 24.5, cy = 23.0;
    const double ringR = 18.0, capR = 11.5;

    // The stop posts at both ends of the travel, with their marks below them.
    const double postR = 21.6, postDeg = 135.0 * kPi / 180.0;
    // The cosine is negated because y grows downwards. At 135 degrees both offsets come to about
    // 15.3, which puts the posts below the centre on either side. This angle is separate from
    // kKnobSweepDegrees, and the two agree only for a sweep of 270.
    const double postDx = postR * std::sin(postDeg), postDy = -postR * std::cos(postDeg);
    post(cr, cx - postDx, cy + postDy, rgb(150, 200, 255), rgb(20, 70, 200));
    post(cr, cx + postDx, cy + postDy, rgb(255, 150, 130), rgb(200, 20, 20));
    const TextStyle marks{fonts.sansBold, 5.6, rgb(24, 31, 71)};
    drawText(cr, marks, "0", cx - postDx, 47.0, Align::Centre);
    drawText(cr, marks, "100", cx + postDx, 47.0, Align::Centre);

    // Comes after the posts, so the shadow also darkens them where it reaches, and before the
    // ring, which hides all but its outer edge.
    softShadow(cr, layout::kKnobImage.width, layout::kKnobImage.frameHeight, 0.8, 1.6, 1, 0.45,
               [&](cairo_t* m) { circle(m, cx, cy, ringR); });

    // The tab at the top of the ring, with the centre mark.
    roundedRect(cr, cx - 3, 1.5, 6, 6, 1.5);
    // The tab spans y 1.5 to 7.5 and the ring begins at y 5, so the ring painted next hides its
    // lower part and the two look joined.
    setColour(cr, rgb(44, 46, 54));
    cairo_fill(cr);

    // The dark ring.
    cairo_pattern_t* ring = cairo_pattern_create_radial(cx - 5, cy - 6, 2, cx, cy, ringR);
    cairo_pattern_add_color_stop_rgb(ring, 0, 0.30, 0.31, 0.35);
    cairo_pattern_add_color_stop_rgb(ring, 1, 0.08, 0.085, 0.10);
    circle(cr, cx, cy, ringR);
    cairo_set_source(cr, ring);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
    cairo_pattern_t* rim = cairo_pattern_create_linear(0, cy - ringR, 0, cy + ringR);
    cairo_pattern_add_color_stop_rgba(rim, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(rim, 0.5, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(rim, 1, 0, 0, 0, 0.4);
    // Half a unit inside the edge, so that the stroke, 1 wide, covers radii 17 to 18 and does not
    // widen the ring.
    circle(cr, cx, cy, ringR - 0.5);
    cairo_set_source(cr, rim);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_pattern_destroy(rim);

    // The white scale: an arc over the whole travel and eleven ticks.
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    cairo_set_line_width(cr, 0.9);
    // cairo_arc runs towards increasing angles, which is clockwise here, so going from the
    // negative half of the sweep to the positive one takes the arc over the top.
    cairo_arc(cr, cx, cy, 16.2, cairoAngle(-kKnobSweepDegrees / 2),
              cairoAngle(kKnobSweepDegrees / 2));
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i <= 10; ++i) {
        const double a = cairoAngle(-kKnobSweepDegrees / 2 + kKnobSweepDegrees * i / 10);
        // Ticks 0, 5 and 10 are longer, 3.4 against 2.4. Even these start at radius 12.8, outside
        // the cap's 11.5, so the cap does not cover them.
        const double inner = (i % 5 == 0) ? 12.8 : 13.8;
        cairo_move_to(cr, cx + inner * std::cos(a), cy + inner * std::sin(a));
        cairo_line_to(cr, cx + 16.2 * std::cos(a), cy + 16.2 * std::sin(a));
    }
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);

    // The light-blue cap, lit from the upper left, with its shadow on the ring.
    softShadow(cr, layout::kKnobImage.width, layout::kKnobImage.frameHeight, 0.7, 1.2, 1, 0.6,
               [&](cairo_t* m) { circle(m, cx, cy, capR); });
    cairo_pattern_t* cap = cairo_pattern_create_radial(cx - 3.5, cy - 4.5, 0.5, cx, cy, capR);
    cairo_pattern_add_color_stop_rgb(cap, 0, 0.86, 0.94, 1.0);
    cairo_pattern_add_color_stop_rgb(cap, 0.55, 0.60, 0.79, 0.93);
    cairo_pattern_add_color_stop_rgb(cap, 1, 0.40, 0.60, 0.81);
    circle(cr, cx, cy, capR);
    cairo_set_source(cr, cap);
    cairo_fill(cr);
    cairo_pattern_destroy(cap);
    circle(cr, cx, cy, capR - 0.4);
    cairo_set_source_rgba(cr, 0.16, 0.30, 0.48, 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);

    // The pointer, from the centre towards the rim.
    const double a = cairoAngle(pointerDegrees(frame));
    // Only the pointer depends on the frame. Its length of 9.5 plus the round end of 1.2 reaches
    // radius 10.7, just where the cap's outline begins.
    const double length = capR - 2.0;
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + length * std::cos(a), cy + length * std::sin(a));
    cairo_set_source_rgb(cr, 0.03, 0.03, 0.04);
    cairo_set_line_width(cr, 2.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// The position counts from 0 at the top to 2 at the bottom and is not checked; another value would
// put the cap outside the slot.
void drawSwitchFrame(cairo_t* cr, int position) {
    const double cx = layout::kSwitchImage.width / 2.0;

    // The slot: a grey rim with rounded ends around a black groove.
    roundedRect(cr, cx - 5, 2, 10, 73, 5);
    cairo_pattern_t* rim = cairo_pattern_create_linear(cx - 5, 0, cx + 5, 0);
    cairo_pattern_add_color_stop_rgb(rim, 0, 0.42, 0.43, 0.46);
    cairo_pattern_add_color_stop_rgb(rim, 0.35, 0.80, 0.81, 0.83);
    cairo_pattern_add_color_stop_rgb(rim, 1, 0.36, 0.37, 0.40);
    cairo_set_source(cr, rim);
    cairo_fill(cr);
    cairo_pattern_destroy(rim);
    roundedRect(cr, cx - 3, 4, 6, 69, 3);
    cairo_pattern_t* groove = cairo_pattern_create_linear(cx - 3, 0, cx + 3, 0);
    cairo_pattern_add_color_stop_rgb(groove, 0, 0.0, 0.0, 0.0);
    cairo_pattern_add_color_stop_rgb(groove, 1, 0.12, 0.12, 0.14);
    cairo_set_source(cr, groove);
    cairo_fill(cr);
    cairo_pattern_destroy(groove);

    // The cap, at the top, the middle or the bottom of the slot.
    const double capW = 20, capH = 16;
    // The cap's centre lands at y 11.5, 38.5 or 65.5. Its edges then run from 3.5 at the top
    // position to 73.5 at the bottom one, within the slot's 2 to 75.
    const double capY = 11.5 + position * 27.0 - capH / 2;
    softShadow(cr, layout::kSwitchImage.width, layout::kSwitchImage.frameHeight, 0.6, 1.6, 1, 0.55,
               [&](cairo_t* m) { roundedRect(m, cx - capW / 2, capY, capW, capH, 2); });
    roundedRect(cr, cx - capW / 2, capY, capW, capH, 2);
    cairo_pattern_t* cap = cairo_pattern_create_linear(0, capY, 0, capY + capH);
    cairo_pattern_add_color_stop_rgb(cap, 0, 0.80, 0.91, 0.99);
    cairo_pattern_add_color_stop_rgb(cap, 1, 0.46, 0.67, 0.87);
    cairo_set_source(cr, cap);
    // Keeps the path for the outline stroked below; a plain fill would clear it and the stroke
    // would draw nothing.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(cap);
    cairo_set_source_rgb(cr, 0.18, 0.32, 0.50);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);

    // Grip lines across the cap, the middle one marking the position.
    cairo_set_line_width(cr, 1.0);
    for (int i = -1; i <= 1; ++i) {
        // Rounding gives a whole y, for example 12 for a centre of 11.5. The lines at y - 0.5 and
        // y + 0.5, each 1 wide, then fill one pixel row apiece at unit scale: a dark one with a
        // light one under it, like an engraved groove.
        const double y = std::round(capY + capH / 2) + 3.0 * i;
        const double half = i == 0 ? 7.0 : 5.5;
        cairo_move_to(cr, cx - half, y - 0.5);
        cairo_line_to(cr, cx + half, y - 0.5);
        cairo_set_source_rgb(cr, 0.20, 0.36, 0.56);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - half, y + 0.5);
        cairo_line_to(cr, cx + half, y + 0.5);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
        cairo_stroke(cr);
    }
}

void drawButtonFrame(cairo_t* cr, bool on) {
    const double s = layout::kButtonImage.width;

    // The dark frame, slightly lit at its lower edge as if set into the panel.
    roundedRect(cr, 0, 0, s, s, 3);
    setColour(cr, rgb(30, 31, 36));
    cairo_fill(cr);
    roundedRect(cr, 0.5, 0.5, s - 1, s - 1, 2.5);
    cairo_pattern_t* edge = cairo_pattern_create_linear(0, 0, 0, s);
    cairo_pattern_add_color_stop_rgba(edge, 0, 0, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgba(edge, 1, 1, 1, 1, 0.25);
    cairo_set_source(cr, edge);
    // This width also serves the border strokes of the key and the lamp further down, which set
    // none themselves.
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_pattern_destroy(edge);

    const double k = 3.5, ks = s - 2 * k;
    if (!on) {
        // The grey key, lit from above.
        roundedRect(cr, k, k, ks, ks, 1.5);
        cairo_pattern_t* key = cairo_pattern_create_linear(0, k, 0, k + ks);
        cairo_pattern_add_color_stop_rgb(key, 0, 0.84, 0.84, 0.85);
        cairo_pattern_add_color_stop_rgb(key, 1, 0.55, 0.55, 0.57);
        cairo_set_source(cr, key);
        cairo_fill(cr);
        cairo_pattern_destroy(key);
        roundedRect(cr, k + 0.5, k + 0.5, ks - 1, ks - 1, 1.2);
        cairo_pattern_t* bevel = cairo_pattern_create_linear(k, k, k + ks, k + ks);
        // Light at the upper left and dark at the lower right make the key look raised.
        cairo_pattern_add_color_stop_rgba(bevel, 0, 1, 1, 1, 0.8);
        cairo_pattern_add_color_stop_rgba(bevel, 1, 0, 0, 0, 0.35);
        cairo_set_source(cr, bevel);
        cairo_stroke(cr);
        cairo_pattern_destroy(bevel);
        return;
    }

    // The lamp: the same square glowing red behind a lens of dots.
    roundedRect(cr, k, k, ks, ks, 1.5);
    // The outer radius of 0.75 ks lies just beyond the corners, about 0.71 ks from the centre, so
    // the glow keeps darkening right into them.
    cairo_pattern_t* glow =
        cairo_pattern_create_radial(s / 2 - 1, s / 2 - 1.5, 0.5, s / 2, s / 2, ks * 0.75);
    cairo_pattern_add_color_stop_rgb(glow, 0, 1.0, 0.72, 0.55);
    cairo_pattern_add_color_stop_rgb(glow, 0.45, 0.98, 0.16, 0.08);
    cairo_pattern_add_color_stop_rgb(glow, 1, 0.62, 0.0, 0.0);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Four dots at a spacing of 3.5 take up 14 units, which fills the key evenly only when
            // ks is 14, that is for an image 21 wide. The spacing does not follow the image size.
            circle(cr, k + 1.75 + col * 3.5, k + 1.75 + row * 3.5, 0.85);
            cairo_set_source_rgba(cr, 1.0, 0.85, 0.75, 0.7);
            cairo_fill(cr);
        }
    }
    // Stroked after the dots, so the dark red border stays on top of the lens.
    roundedRect(cr, k + 0.5, k + 0.5, ks - 1, ks - 1, 1.2);
    cairo_set_source_rgba(cr, 0.35, 0, 0, 0.6);
    cairo_stroke(cr);
}
