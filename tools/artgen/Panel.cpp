// The panel picture: border and shaded field, screws, title, grilles, the LFO box, the lines
// between sections, every label by its control, and the paint splatter.
#include <cmath>
#include <string>
#include <vector>

#include "Artwork.h"
#include "Layout.h"

namespace {

constexpr double kPi = M_PI;

constexpr Colour kNavy = rgb(24, 31, 71);
constexpr Colour kSteel = rgb(20, 62, 104);
constexpr Colour kBlack = rgb(0, 0, 0);
constexpr Colour kYellow = rgb(255, 219, 0);
constexpr Colour kOrange = rgb(255, 156, 0);
constexpr Colour kPaint = rgb(255, 5, 5);
constexpr Colour kBoxOutline = rgb(92, 52, 18);
constexpr double kBorder = 3;
constexpr int kWidth = layout::kPanelImage.width, kHeight = layout::kPanelImage.height();

// Where the knob strip puts the knob's centre inside its frame.
constexpr double kKnobCentreX = 24.5, kKnobCentreY = 23.0;
// Centres of the switch cap's three positions, from the top of the switch.
constexpr double kSwitchPositions[] = {11.5, 38.5, 65.5};

double knobX(const Rect& r) { return r.left + kKnobCentreX; }
double knobY(const Rect& r) { return r.top + kKnobCentreY; }

void background(cairo_t* cr) {
    setColour(cr, kNavy);
    cairo_paint(cr);
    cairo_rectangle(cr, kBorder, kBorder, kWidth - 2 * kBorder, kHeight - 2 * kBorder);
    cairo_pattern_t* field =
        cairo_pattern_create_linear(kBorder, kBorder, kWidth - kBorder, kHeight - kBorder);
    cairo_pattern_add_color_stop_rgb(field, 0, kYellow.r, kYellow.g, kYellow.b);
    cairo_pattern_add_color_stop_rgb(field, 1, kOrange.r, kOrange.g, kOrange.b);
    cairo_set_source(cr, field);
    cairo_fill(cr);
    cairo_pattern_destroy(field);

    // A faint bevel where the field meets the border: lit above and left, shaded below and right.
    const double x0 = kBorder + 0.5, y0 = kBorder + 0.5;
    const double x1 = kWidth - kBorder - 0.5, y1 = kHeight - kBorder - 0.5;
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, x0, y1);
    cairo_line_to(cr, x0, y0);
    cairo_line_to(cr, x1, y0);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_stroke(cr);
    cairo_move_to(cr, x1, y0 + 1);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x0 + 1, y1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_stroke(cr);
}

// A dark grey recessed plate with vertical vent slots between raised ribs.
void grille(cairo_t* cr, double x0, double x1, double y0, double y1) {
    const double w = x1 - x0, h = y1 - y0;
    roundedRect(cr, x0, y0, w, h, 3);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);  // the lit lower edge of the recess
    cairo_fill(cr);
    roundedRect(cr, x0, y0, w, h - 1, 3);
    cairo_pattern_t* plate = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(plate, 0, 0.20, 0.20, 0.22);
    cairo_pattern_add_color_stop_rgb(plate, 1, 0.30, 0.30, 0.32);
    cairo_set_source(cr, plate);
    cairo_fill(cr);
    cairo_pattern_destroy(plate);

    const double pitch = 5.0, slot = 2.0;
    const int slots = int((w - 6) / pitch);
    const double start = x0 + (w - (slots - 1) * pitch) / 2;
    for (int i = 0; i < slots; ++i) {
        const double x = std::round(start + i * pitch);
        // Rib: lit left face, shaded right face.
        cairo_rectangle(cr, x - 2.5, y0 + 3, 1, h - 7);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
        cairo_fill(cr);
        roundedRect(cr, x - slot / 2, y0 + 3, slot, h - 7, 1);
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
        cairo_fill(cr);
    }
}

void screw(cairo_t* cr, double x, double y, double slotDegrees) {
    const double r = 6.5;
    softShadow(cr, kWidth, kHeight, 0.8, 1.2, 1, 0.5,
               [&](cairo_t* m) { cairo_arc(m, x, y, r + 0.3, 0, 2 * kPi); });
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_pattern_t* head = cairo_pattern_create_radial(x - 2.2, y - 2.6, 0.5, x, y, r);
    cairo_pattern_add_color_stop_rgb(head, 0, 0.98, 0.98, 0.99);
    cairo_pattern_add_color_stop_rgb(head, 0.6, 0.74, 0.75, 0.78);
    cairo_pattern_add_color_stop_rgb(head, 1, 0.48, 0.49, 0.53);
    cairo_set_source(cr, head);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(head);
    cairo_set_source_rgb(cr, 0.30, 0.30, 0.33);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);

    // The cross, cut into the head: dark slot with a lit lower edge.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, slotDegrees * kPi / 180);
    for (int arm = 0; arm < 2; ++arm) {
        cairo_save(cr);
        cairo_rotate(cr, arm * kPi / 2);
        roundedRect(cr, -4.4, -0.55, 8.8, 2.1, 0.8);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    for (int arm = 0; arm < 2; ++arm) {
        cairo_save(cr);
        cairo_rotate(cr, arm * kPi / 2);
        roundedRect(cr, -4.4, -1.05, 8.8, 2.1, 0.8);
        cairo_set_source_rgb(cr, 0.17, 0.17, 0.19);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

void lfoBox(cairo_t* cr) {
    roundedRect(cr, 200.5, 137.5, 190, 89, 8);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.14);
    cairo_fill_preserve(cr);
    setColour(cr, kBoxOutline);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
}

// A thin black line through the given points, on pixel centres so that it stays crisp.
void line(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
    bool first = true;
    for (auto [x, y] : points) {
        const double px = std::floor(x) + 0.5, py = std::floor(y) + 0.5;
        if (first)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
        first = false;
    }
    setColour(cr, kBlack);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr);
}

// Text whose capitals are centred on y.
void labelAt(cairo_t* cr, const TextStyle& style, const std::string& text, double x, double y,
             Align align) {
    drawText(cr, style, text, x, y + 0.36 * style.size, align);
}

void labels(cairo_t* cr, const Fonts& f) {
    using namespace control;
    const TextStyle name{f.sansBold, 11, kNavy};
    const TextStyle bottomName{f.sansBold, 10, kSteel};
    const TextStyle position{f.sansBold, 10, kSteel};
    const TextStyle vertical{f.serifBold, 11, kNavy};
    const TextStyle middleName{f.sansBold, 10, kNavy};
    const TextStyle small{f.sans, 7.5, kBlack, 0.94};
    const TextStyle smallNavy{f.sans, 7.5, kNavy};
    const TextStyle narrowNavy{f.sans, 7, kNavy, 0.92};
    const TextStyle smallSerif{f.serif, 8, kNavy};
    const TextStyle scrambleSide{f.serifBold, 11, kNavy};
    const TextStyle scramble{f.sansBold, 9.5, kBlack};
    const double up = -kPi / 2;  // turns text to read from bottom to top

    // Top row: names centred below the knobs.
    const double topBaseline = q.bottom + 12;
    drawText(cr, name, "Freq", knobX(freq), topBaseline, Align::Centre);
    drawText(cr, name, "Q", knobX(q), topBaseline, Align::Centre);
    drawText(cr, name, "Sens", knobX(sens), topBaseline, Align::Centre);
    drawText(cr, name, "Bit", knobX(bitCrush), topBaseline, Align::Centre);
    drawText(cr, name, "Crusher", knobX(bitCrush), topBaseline + 12, Align::Centre);

    // Filter type: vertical name to the left, positions to the right.
    drawTextCentred(cr, vertical, "F Type", filterType.left - 8, filterType.centreY(), up);
    const char* types[] = {"-LP", "-BP", "-HP"};
    for (int i = 0; i < 3; ++i)
        labelAt(cr, position, types[i], filterType.right + 2, filterType.top + kSwitchPositions[i],
                Align::Left);

    // Modulation source.
    drawTextCentred(cr, vertical, "Modulation", modSource.left - 9, modSource.centreY(), up);
    const char* sources[] = {"Man.", "LFO", "Env"};
    for (int i = 0; i < 3; ++i)
        labelAt(cr, position, sources[i], modSource.right + 3, modSource.top + kSwitchPositions[i],
                Align::Left);

    // Middle row.
    const double middleBaseline = envEffect.bottom + 11;
    labelAt(cr, small, "Reverse Env.", reverseEnv.right + 3, reverseEnv.centreY(), Align::Left);
    drawText(cr, middleName, "Env Eff", knobX(envEffect), middleBaseline, Align::Centre);

    // The LFO box and what it holds.
    drawText(cr, middleName, "LFO Eff", knobX(lfoEffect), middleBaseline, Align::Centre);
    drawText(cr, middleName, "LFO Rate", knobX(lfoRate), middleBaseline, Align::Centre);
    drawTextCentred(cr, smallSerif, "LFO Rate Multiple.", lfoRateMultiple.left - 5,
                    lfoRateMultiple.centreY(), up);
    const char* multiples[] = {"x 1", "x 10", "x 100"};
    for (int i = 0; i < 3; ++i)
        labelAt(cr, narrowNavy, multiples[i], lfoRateMultiple.right + 1,
                lfoRateMultiple.top + kSwitchPositions[i], Align::Left);
    labelAt(cr, small, "SYNC", sync.right + 3, sync.centreY() - 3, Align::Left);

    // Beat divisions on an arc that follows the pointer, 1/1 at the minimum.
    const char* divisions[] = {"1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"};
    for (int i = 0; i < 7; ++i) {
        const double a = (-kKnobSweepDegrees / 2 + kKnobSweepDegrees * i / 6) * kPi / 180;
        const double r = 34;
        drawTextCentred(cr, smallNavy, divisions[i], knobX(beat) + r * std::sin(a),
                        knobY(beat) - r * std::cos(a));
    }
    const double bottomBaseline = beat.bottom + 19;
    drawText(cr, bottomName, "BEAT", knobX(beat), bottomBaseline, Align::Centre);

    // Scramble: WET and DRY beside their buttons.
    labelAt(cr, scrambleSide, "WET", scrambleWet.left - 12, scrambleWet.centreY(), Align::Right);
    labelAt(cr, scrambleSide, "DRY", scrambleDry.left - 12, scrambleDry.centreY(), Align::Right);
    drawText(cr, scramble, "SCRAMBLE", scrambleDry.centreX(), scrambleDry.bottom + 12,
             Align::Centre);

    // Mix and volume.
    drawText(cr, bottomName, "MIX", knobX(mix), bottomBaseline, Align::Centre);
    drawText(cr, small, "WET", mix.left + 3, bottomBaseline, Align::Centre);
    drawText(cr, small, "DRY", mix.right - 3, bottomBaseline, Align::Centre);
    drawText(cr, bottomName, "VOL", knobX(outputVolume), bottomBaseline, Align::Centre);
}

void connectingLines(cairo_t* cr) {
    using namespace control;
    const double env = modSource.top + kSwitchPositions[2];
    const double lfo = modSource.top + kSwitchPositions[1];
    // From Env to the Env Eff knob.
    line(cr, {{modSource.right + 28, env}, {envEffect.left - 3, env}});
    // From LFO up over the middle row and down into the LFO box.
    line(cr, {{modSource.right + 28, lfo}, {112, lfo}, {112, 131}, {229, 131}, {229, 137}});
    // Each scramble label to its button, on towards the Mix knob.
    for (const Rect& b : {scrambleWet, scrambleDry})
        line(cr, {{b.left - 10, b.centreY()}, {mix.left - 4, b.centreY()}});
}

// The product name in two halves, black serif capitals with a soft shadow.
void title(cairo_t* cr, const Fonts& f) {
    const TextStyle style{f.serifBold, 23, kBlack, 0.78};
    struct Half {
        const char* text;
        double x, y;
    };
    const Half halves[] = {{"BRAK", 63, 21}, {"VANE", 361, 21}};
    softShadow(cr, kWidth, kHeight, 1.5, 2.0, 2, 0.45, [&](cairo_t* m) {
        for (const Half& h : halves) {
            useFont(m, style);
            cairo_text_extents_t e;
            cairo_text_extents(m, h.text, &e);
            cairo_move_to(m, h.x - e.x_bearing - e.width / 2, h.y - e.y_bearing - e.height / 2);
            cairo_text_path(m, h.text);
        }
    });
    for (const Half& h : halves) drawTextCentred(cr, style, h.text, h.x, h.y);
}

// An irregular blob: a closed smooth curve through points at jittered radii.
void blob(cairo_t* cr, Random& random, double x, double y, double r, double roughness) {
    const int n = 14;
    std::vector<std::pair<double, double>> p(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n + random.between(-0.12, 0.12);
        const double ri = r * random.between(1 - roughness, 1 + roughness);
        p[i] = {x + ri * std::cos(a), y + ri * std::sin(a)};
    }
    // Catmull-Rom through the points, as cubic Bézier segments.
    cairo_new_sub_path(cr);
    cairo_move_to(cr, p[0].first, p[0].second);
    for (int i = 0; i < n; ++i) {
        const auto& p0 = p[(i + n - 1) % n];
        const auto& p1 = p[i];
        const auto& p2 = p[(i + 1) % n];
        const auto& p3 = p[(i + 2) % n];
        cairo_curve_to(cr, p1.first + (p2.first - p0.first) / 6,
                       p1.second + (p2.second - p0.second) / 6,
                       p2.first - (p3.first - p1.first) / 6,
                       p2.second - (p3.second - p1.second) / 6, p2.first, p2.second);
    }
    cairo_close_path(cr);
}

// A run of paint down the panel: a wavering trail that narrows, ending in a round drop.
void drip(cairo_t* cr, Random& random, double x, double top, double bottom, double width) {
    const double phase = random.between(0, 2 * kPi), sway = random.between(0.3, 0.7);
    auto centre = [&](double y) { return x + sway * std::sin(phase + (y - top) / 9.0); };
    auto half = [&](double y) { return width / 2 * (1 - 0.35 * (y - top) / (bottom - top)); };
    const double end = bottom - width * 0.6;
    cairo_move_to(cr, centre(top) - half(top), top);
    for (double y = top; y <= end; y += 1.5) cairo_line_to(cr, centre(y) - half(y), y);
    for (double y = end; y >= top; y -= 1.5) cairo_line_to(cr, centre(y) + half(y), y);
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, centre(end), end, width * 0.62, 0, 2 * kPi);
}

// A splash: an irregular body with spikes flung out between two directions (cairo's angles, in
// degrees) and drops beyond them.
void splash(cairo_t* cr, Random& random, double x, double y, double r, double fromDeg, double toDeg,
            int spikes, int drops) {
    blob(cr, random, x, y, r, 0.22);
    for (int i = 0; i < spikes; ++i) {
        const double a = random.between(fromDeg, toDeg) * kPi / 180;
        const double length = r * random.between(1.3, 2.0);
        const double base = random.between(2.0, 3.4);
        const double ux = std::cos(a), uy = std::sin(a);
        cairo_move_to(cr, x + 0.6 * r * ux - base * uy, y + 0.6 * r * uy + base * ux);
        cairo_line_to(cr, x + length * ux, y + length * uy);
        cairo_line_to(cr, x + 0.6 * r * ux + base * uy, y + 0.6 * r * uy - base * ux);
        cairo_close_path(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + length * ux, y + length * uy, base * 0.45, 0, 2 * kPi);
    }
    for (int i = 0; i < drops; ++i) {
        const double a = random.between(fromDeg, toDeg) * kPi / 180;
        const double d = r * random.between(2.0, 3.6);
        const double size = random.between(0.8, 2.0) * (3.6 * r - d + r) / (2.6 * r);
        blob(cr, random, x + d * std::cos(a), y + d * std::sin(a), size, 0.2);
    }
}

void splatter(cairo_t* cr) {
    Random random(0x5eed);
    cairo_save(cr);
    cairo_rectangle(cr, kBorder, kBorder, kWidth - 2 * kBorder, kHeight - 2 * kBorder);
    cairo_clip(cr);
    setColour(cr, kPaint);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

    // The main splash against the right edge, beside the title, and a smaller one below it.
    splash(cr, random, 415, 28, 12.5, 100, 260, 8, 14);
    splash(cr, random, 406, 98, 5.5, 110, 250, 5, 6);
    // Runs of paint down the edge; the shortest crosses the end of the Bit Crusher label.
    drip(cr, random, 406, 30, 92, 4.0);
    drip(cr, random, 412.5, 32, 180, 4.6);
    drip(cr, random, 418, 30, 142, 3.4);
    drip(cr, random, 399.5, 98, 134, 2.9);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

void drawPanel(cairo_t* cr, const Fonts& fonts) {
    background(cr);
    grille(cr, 105, 193, 12, 35);
    grille(cr, 212, 298, 12, 35);
    screw(cr, 25, 42, 20);
    screw(cr, 393, 42, 65);
    screw(cr, 25, 295, 105);
    screw(cr, 393, 295, 40);
    lfoBox(cr);
    connectingLines(cr);
    labels(cr, fonts);
    title(cr, fonts);
    splatter(cr);
}
