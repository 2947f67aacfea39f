// The four images of the editor. Each function draws one image, or one frame of a strip, with its
// top left corner at the origin of cr.
#pragma once

#include <cairo.h>

#include "Draw.h"

void drawPanel(cairo_t* cr, const Fonts& fonts);
void drawKnobFrame(cairo_t* cr, const Fonts& fonts, int frame);
void drawSwitchFrame(cairo_t* cr, int position);
void drawButtonFrame(cairo_t* cr, bool on);

// Paints a soft shadow of the shape that `shape` fills, offset by (dx, dy), blurred by radius,
// within the w x h area at the origin.
template <typename Shape>
void softShadow(cairo_t* cr, int w, int h, double dx, double dy, int radius, double alpha,
                Shape shape) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    cairo_translate(m, dx, dy);
    shape(m);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    cairo_fill(m);
    cairo_destroy(m);
    blur(mask, radius);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_surface_destroy(mask);
}
