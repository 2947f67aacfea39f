// Drawing helpers shared by the images: fonts loaded from fixed files, text placement, shapes.
#pragma once

#include <cairo.h>

#include <string>

struct Colour {
    double r, g, b, a = 1.0;
};

// 8-bit components as the artwork is specified.
constexpr Colour rgb(int r, int g, int b, double a = 1.0) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

void setColour(cairo_t* cr, Colour c);

// The four DejaVu faces, opened by file so that the output does not depend on what a font
// configuration would pick.
class Fonts {
public:
    explicit Fonts(const std::string& directory);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    cairo_font_face_t* sans = nullptr;
    cairo_font_face_t* sansBold = nullptr;
    cairo_font_face_t* serif = nullptr;
    cairo_font_face_t* serifBold = nullptr;

private:
    cairo_font_face_t* open(const std::string& path);
    void* library = nullptr;
};

enum class Align { Left, Centre, Right };

struct TextStyle {
    cairo_font_face_t* face;
    double size;
    Colour colour;
    double widthScale = 1.0;  // < 1 narrows the type
};

// Fixed rendering options (grey anti-aliasing, slight hinting, unhinted metrics) rather than a
// font configuration's, so that every machine draws the same text.
void useFont(cairo_t* cr, const TextStyle& style);

// Text on baseline y, placed by x according to align (by its advance width).
void drawText(cairo_t* cr, const TextStyle& style, const std::string& text, double x, double y,
              Align align);

// Text centred on (x, y) by its ink, rotated by angle radians (negative turns it to read bottom
// to top).
void drawTextCentred(cairo_t* cr, const TextStyle& style, const std::string& text, double x,
                     double y, double angle = 0.0);

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// Blurs an A8 or ARGB32 surface in place with three box passes: close to a Gaussian.
void blur(cairo_surface_t* surface, int radius);

// Deterministic pseudo-random numbers for the paint splatter.
class Random {
public:
    explicit Random(unsigned seed) : state(seed) {}
    double next();  // 0 to 1
    double between(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    unsigned long long state;
};
