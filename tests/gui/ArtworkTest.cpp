// What the plug-in's images show, measured from the decoded pixels as the editor will draw them:
// frames stacked at their heights, the knob's pointer turning clockwise through its travel, the
// switch cap's three positions, the button's two states, and the panel's colours and labels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CBitmap.h"
#include "MyVstLayout.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

class Image {
public:
    explicit Image(const layout::Image& image) : bitmap(new CBitmap(image.id)) {}
    ~Image() { bitmap->forget(); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    long width() const { return bitmap->getWidth(); }
    long height() const { return bitmap->getHeight(); }
    Rgba at(long x, long y) const {
        const unsigned char* p = bitmap->getPixels() + (y * width() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    CBitmap* bitmap;
};

double distance(const Rgba& p, int r, int g, int b) {
    return std::sqrt(double((p.r - r) * (p.r - r) + (p.g - g) * (p.g - g) + (p.b - b) * (p.b - b)));
}

// The knob and switch caps are light blue: blue well above red, and bright.
bool lightBlue(const Rgba& p) { return p.a > 200 && p.b > 150 && p.b > p.r + 25; }

constexpr int kKnobW = layout::kKnobImage.width, kKnobH = layout::kKnobImage.frameHeight;
constexpr int kKnobFrames = layout::kKnobImage.frames;
constexpr int kSwitchW = layout::kSwitchImage.width, kSwitchH = layout::kSwitchImage.frameHeight;
constexpr int kButton = layout::kButtonImage.frameHeight;

// The pointer's direction in frame n, in degrees clockwise from straight up: the darkness-weighted
// mean of the dark pixels on the cap, taken from the cap's own centre.
double pointerAngle(const Image& knob, int frame) {
    const long top = long(frame) * kKnobH;
    // The cap: light-blue pixels near the frame's middle (the blue post lies farther out).
    long minX = kKnobW, maxX = -1, minY = kKnobH, maxY = -1;
    for (long y = 0; y < kKnobH; ++y) {
        for (long x = 0; x < kKnobW; ++x) {
            if (std::hypot(x + 0.5 - kKnobW / 2.0, y + 0.5 - kKnobH / 2.0) > 16) continue;
            if (!lightBlue(knob.at(x, top + y))) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    EXPECT_GT(maxX - minX, 12) << "no cap found in frame " << frame;
    const double cx = (minX + maxX + 1) / 2.0, cy = (minY + maxY + 1) / 2.0;
    const double capRadius = (maxX - minX + 1) / 2.0;

    double sx = 0, sy = 0, weight = 0;
    for (long y = 0; y < kKnobH; ++y) {
        for (long x = 0; x < kKnobW; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double r = std::hypot(dx, dy);
            const Rgba p = knob.at(x, top + y);
            // Partly covered pixels count by how dark they are, which keeps the mean precise
            // to a fraction of a pixel.
            const int brightest = std::max({p.r, p.g, p.b});
            if (r < 2 || r > 0.85 * capRadius || brightest > 200) continue;
            const double w = 200 - brightest;
            sx += w * dx, sy += w * dy, weight += w;
        }
    }
    EXPECT_GT(weight, 0) << "no pointer found in frame " << frame;
    return std::atan2(sx, -sy) * 180 / M_PI;
}

struct Box {
    long top = -1, bottom = -1;  // rows holding any visible pixel, bottom inclusive
};

Box visibleRows(const Image& image, long from, long to) {
    Box box;
    for (long y = from; y < to; ++y) {
        for (long x = 0; x < image.width(); ++x) {
            if (image.at(x, y).a == 0) continue;
            if (box.top < 0) box.top = y;
            box.bottom = y;
            break;
        }
    }
    return box;
}

}  // namespace

TEST(ArtworkTest, StripFramesAreStackedFromTheTopAtTheirHeights) {
    for (const layout::Image& s :
         {layout::kKnobImage, layout::kSwitchImage, layout::kButtonImage}) {
        const Image strip(s);
        ASSERT_EQ(strip.height(), long(s.frameHeight) * s.frames) << s.id;
        const Box first = visibleRows(strip, 0, s.frameHeight);
        for (int n = 0; n < s.frames; ++n) {
            const long band = long(n) * s.frameHeight;
            const Box box = visibleRows(strip, band, band + s.frameHeight);
            ASSERT_GE(box.top, 0) << s.id << " frame " << n << " is empty";
            // The same drawing in every band (only a switch's cap shadow may reach a little
            // lower), centred in it.
            EXPECT_EQ(box.top - band, first.top) << s.id << " frame " << n;
            EXPECT_NEAR(box.bottom - band, first.bottom, 2) << s.id << " frame " << n;
            EXPECT_NEAR((box.top + box.bottom + 1) / 2.0, band + s.frameHeight / 2.0, 2.5)
                << s.id << " frame " << n;
        }
    }
}

TEST(ArtworkTest, KnobPointerTurnsClockwiseFromSevenToFiveOClockInEqualSteps) {
    const Image knob(layout::kKnobImage);
    ASSERT_EQ(knob.height(), kKnobH * kKnobFrames);
    std::vector<double> angles;
    for (int n = 0; n < kKnobFrames; ++n) angles.push_back(pointerAngle(knob, n));

    EXPECT_NEAR(angles[0], -150, 5) << "frame 0 points at about seven o'clock";
    EXPECT_NEAR(angles[31], 0, 3) << "frame 31 points straight up";
    EXPECT_NEAR(angles[62], 150, 5) << "frame 62 points at about five o'clock";
    const double step = 300.0 / (kKnobFrames - 1);
    for (int n = 1; n < kKnobFrames; ++n)
        EXPECT_NEAR(angles[n] - angles[n - 1], step, 1.2) << "from frame " << n - 1 << " to " << n;
}

TEST(ArtworkTest, KnobIsTransparentOutsideTheKnob) {
    const Image knob(layout::kKnobImage);
    for (int n = 0; n < kKnobFrames; ++n) {
        const long top = long(n) * kKnobH;
        for (long d = 0; d < 3; ++d) {
            for (long e = 0; e < 3; ++e) {
                EXPECT_EQ(knob.at(d, top + e).a, 0) << "frame " << n;
                EXPECT_EQ(knob.at(kKnobW - 1 - d, top + e).a, 0) << "frame " << n;
                EXPECT_EQ(knob.at(d, top + kKnobH - 1 - e).a, 0) << "frame " << n;
                EXPECT_EQ(knob.at(kKnobW - 1 - d, top + kKnobH - 1 - e).a, 0) << "frame " << n;
            }
        }
        // The knob itself is opaque: its centre and the ring left and right of the cap.
        EXPECT_EQ(knob.at(kKnobW / 2, top + kKnobH / 2).a, 255) << "frame " << n;
        EXPECT_EQ(knob.at(9, top + kKnobH / 2).a, 255) << "frame " << n;
        EXPECT_EQ(knob.at(kKnobW - 10, top + kKnobH / 2).a, 255) << "frame " << n;
    }
}

TEST(ArtworkTest, SwitchCapSitsAtTheTopMiddleAndBottom) {
    const Image strip(layout::kSwitchImage);
    for (int n = 0; n < 3; ++n) {
        double sumX = 0, sumY = 0;
        int count = 0;
        for (long y = 0; y < kSwitchH; ++y) {
            for (long x = 0; x < kSwitchW; ++x) {
                if (!lightBlue(strip.at(x, n * kSwitchH + y))) continue;
                sumX += x + 0.5, sumY += y + 0.5, ++count;
            }
        }
        ASSERT_GT(count, 100) << "no cap in frame " << n;
        const double third = kSwitchH / 3.0;
        EXPECT_GT(sumY / count, n * third) << "frame " << n;
        EXPECT_LT(sumY / count, (n + 1) * third) << "frame " << n;
        EXPECT_NEAR(sumY / count, (n + 0.5) * third, 4) << "frame " << n;
        EXPECT_NEAR(sumX / count, kSwitchW / 2.0, 1.5) << "frame " << n;
    }
}

TEST(ArtworkTest, ButtonIsAGreyKeyAboveAndARedLampBelow) {
    const Image button(layout::kButtonImage);
    for (int on = 0; on < 2; ++on) {
        double r = 0, g = 0, b = 0;
        int count = 0;
        for (long y = 6; y < 14; ++y) {
            for (long x = 6; x < 14; ++x) {
                const Rgba p = button.at(x, on * kButton + y);
                EXPECT_EQ(p.a, 255);
                r += p.r, g += p.g, b += p.b, ++count;
            }
        }
        r /= count, g /= count, b /= count;
        if (on) {
            EXPECT_GT(r, 180) << "lit red";
            EXPECT_LT(g, r / 2) << "lit red";
            EXPECT_LT(b, r / 2) << "lit red";
        } else {
            EXPECT_NEAR(r, g, 10) << "grey";
            EXPECT_NEAR(g, b, 10) << "grey";
            EXPECT_GT(g, 110) << "a light grey key";
            EXPECT_LT(g, 230) << "a light grey key";
        }
        // Both sit in the same dark frame.
        for (const auto& [x, y] : {std::pair{1L, 10L}, {18L, 10L}, {10L, 1L}, {10L, 18L}}) {
            const Rgba p = button.at(x, on * kButton + y);
            EXPECT_LT(std::max({p.r, p.g, p.b}), 80) << x << ", " << y;
            EXPECT_EQ(p.a, 255);
        }
    }
}

TEST(ArtworkTest, PanelHasANavyBorderAroundAYellowToOrangeField) {
    const Image panel(layout::kPanelImage);
    ASSERT_EQ(panel.width(), layout::kPanelImage.width);
    ASSERT_EQ(panel.height(), layout::kPanelImage.height());
    int wrong = 0;
    for (long y = 0; y < panel.height(); ++y) {
        for (long x = 0; x < panel.width(); ++x) {
            const bool border = x < 3 || y < 3 || x >= 419 || y >= 315;
            const Rgba p = panel.at(x, y);
            EXPECT_EQ(p.a, 255);
            if (border && (p.r != 24 || p.g != 31 || p.b != 71)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "border pixels that are not navy";
    EXPECT_NE(panel.at(3, 100).b, 71) << "the border is three pixels wide";

    // The field is shaded along its diagonal, from yellow at the top left to orange at the bottom
    // right; the points lie where nothing is drawn on it.
    const struct { long x, y; } points[] = {{8, 8}, {8, 309}, {320, 7}, {413, 309}};
    for (const auto& pt : points) {
        const double t =
            ((pt.x + 0.5 - 3) * 416 + (pt.y + 0.5 - 3) * 312) / (416.0 * 416 + 312 * 312);
        const Rgba p = panel.at(pt.x, pt.y);
        EXPECT_NEAR(distance(p, 255, int(std::lround(219 - 63 * t)), 0), 0, 4)
            << pt.x << ", " << pt.y << ": " << p.r << " " << p.g << " " << p.b;
    }
}

TEST(ArtworkTest, PanelCarriesItsLabelsTitleScrewsAndSplatter) {
    const Image panel(layout::kPanelImage);
    // Pixels close to a colour inside a rectangle (left, top, right, bottom exclusive).
    auto count = [&](long l, long t, long r, long b, int cr, int cg, int cb, double within) {
        int n = 0;
        for (long y = t; y < b; ++y)
            for (long x = l; x < r; ++x)
                if (distance(panel.at(x, y), cr, cg, cb) <= within) ++n;
        return n;
    };
    const struct {
        const char* what;
        long left, top, right, bottom;
        int r, g, b;
        int atLeast;
    } ink[] = {
        // Names of the top and middle rows, in dark navy, below their knobs.
        {"Freq", 35, 103, 84, 118, 24, 31, 71, 20},
        {"Q", 100, 103, 149, 118, 24, 31, 71, 8},
        {"Sens", 250, 103, 299, 118, 24, 31, 71, 20},
        {"Bit Crusher", 350, 103, 399, 131, 24, 31, 71, 40},
        {"F Type, left of its switch", 150, 47, 169, 124, 24, 31, 71, 20},
        {"Modulation, left of its switch", 25, 144, 44, 221, 24, 31, 71, 40},
        {"Env Eff", 130, 204, 179, 218, 24, 31, 71, 20},
        {"LFO Eff", 205, 204, 254, 218, 24, 31, 71, 20},
        {"LFO Rate", 315, 204, 364, 218, 24, 31, 71, 20},
        // Switch positions and the bottom row in steel blue.
        {"-LP", 196, 52, 226, 65, 20, 62, 104, 8},
        {"-BP", 196, 79, 226, 92, 20, 62, 104, 8},
        {"-HP", 196, 106, 226, 119, 20, 62, 104, 8},
        {"Man.", 71, 149, 105, 162, 20, 62, 104, 8},
        {"LFO", 71, 176, 105, 189, 20, 62, 104, 8},
        {"Env", 71, 203, 105, 216, 20, 62, 104, 8},
        {"BEAT", 50, 302, 99, 315, 20, 62, 104, 15},
        {"MIX", 262, 302, 301, 315, 20, 62, 104, 10},
        {"VOL", 323, 302, 372, 315, 20, 62, 104, 10},
        // The title's halves in black.
        {"first half of the title", 35, 12, 92, 31, 0, 0, 0, 80},
        {"second half of the title", 325, 12, 396, 31, 0, 0, 0, 80},
        {"SCRAMBLE", 165, 292, 240, 306, 0, 0, 0, 30},
        // The LFO box's brown outline, on its left side.
        {"LFO box", 199, 150, 203, 215, 92, 52, 18, 40},
    };
    for (const auto& i : ink)
        EXPECT_GE(count(i.left, i.top, i.right, i.bottom, i.r, i.g, i.b, 30), i.atLeast) << i.what;

    // The vent grilles are dark grey plates.
    for (long left : {105L, 212L}) {
        int grey = 0;
        for (long y = 12; y < 35; ++y)
            for (long x = left; x < left + 86; ++x) {
                const Rgba p = panel.at(x, y);
                if (std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12 && p.g < 110) ++grey;
            }
        EXPECT_GE(grey, 1500) << "grille at " << left;
    }

    // Silver screw heads near the corners.
    for (const auto& [x, y] : {std::pair{25L, 42L}, {393L, 42L}, {25L, 295L}, {393L, 295L}}) {
        int silver = 0;
        for (long dy = -5; dy <= 5; ++dy)
            for (long dx = -5; dx <= 5; ++dx) {
                const Rgba p = panel.at(x + dx, y + dy);
                if (std::abs(p.r - p.b) < 20 && std::abs(p.g - p.b) < 20 && p.g > 150) ++silver;
            }
        EXPECT_GE(silver, 30) << "screw at " << x << ", " << y;
    }

    // Red paint along the right edge from the title down to about y 180, and nowhere else.
    EXPECT_GE(count(385, 3, 419, 40, 255, 5, 5, 0), 150) << "splash beside the title";
    EXPECT_GE(count(385, 40, 419, 150, 255, 5, 5, 0), 300) << "paint running down";
    EXPECT_GE(count(385, 150, 419, 190, 255, 5, 5, 0), 20) << "down to about y 180";
    EXPECT_EQ(count(3, 195, 419, 315, 255, 5, 5, 40), 0) << "paint below y 195";
    EXPECT_EQ(count(3, 3, 340, 195, 255, 5, 5, 40), 0) << "paint away from the right edge";
    EXPECT_GE(count(380, 104, 400, 131, 255, 5, 5, 0), 10) << "paint partly over Bit Crusher";
}
