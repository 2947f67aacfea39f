/*
 * Turns styles and coordinates into cairo calls. Fonts opens its faces once and owns them; a
 * TextStyle borrows one, and both text functions install it through useFont before measuring,
 * because placement needs extents taken with the same font settings that then paint. They save and
 * restore the context, while useFont, setColour and roundedRect leave their font, source or path
 * in it for the caller. blur works on a surface's bytes instead, and Random only advances its own
 * state.
 */
#include "Draw.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

void setColour(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

namespace {

// cairo tells user data apart by the key's address; its contents are not used.
const cairo_user_data_key_t kFaceKey{};

void releaseFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

}  // namespace

Fonts::Fonts(const std::string& directory) {
    FT_Library ft = nullptr;
    if (FT_Init_FreeType(&ft) != 0) throw std::runtime_error("cannot start FreeType");
    library = ft;
    sans = open(directory + "/DejaVuSans.ttf");
    sansBold = open(directory + "/DejaVuSans-Bold.ttf");
    serif = open(directory + "/DejaVuSerif.ttf");
    serifBold = open(directory + "/DejaVuSerif-Bold.ttf");
}

cairo_font_face_t* Fonts::open(const std::string& path) {
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library), path.c_str(), 0, &face) != 0)
        throw std::runtime_error("cannot open font " + path);
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    // cairo keeps the face in its caches beyond our reference: it closes the FreeType face itself.
    if (cairo_font_face_set_user_data(cairoFace, &kFaceKey, face, releaseFace) !=
        CAIRO_STATUS_SUCCESS) {
        // The user data was not attached, so releaseFace will not run for this face and
        // FT_Done_Face has to be called by hand, after cairo's reference is gone.
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        throw std::runtime_error("cannot use font " + path);
    }
    return cairoFace;
}

// Resetting cairo's static data is valid only when no cairo objects remain in use, so contexts and
// surfaces must be destroyed before the Fonts object.
Fonts::~Fonts() {
    for (cairo_font_face_t* face : {sans, sansBold, serif, serifBold})
        if (face != nullptr) cairo_font_face_destroy(face);
    // Empties cairo's font caches, which closes the faces before their library goes.
    cairo_debug_reset_static_data();
    FT_Done_FreeType(static_cast<FT_Library>(library));
}

void useFont(cairo_t* cr, const TextStyle& style) {
    cairo_set_font_face(cr, style.face);
    cairo_matrix_t m;
    // Only the horizontal scale is narrowed: size 23 with widthScale 0.78 gives 17.94 across and
    // 23 down.
    cairo_matrix_init_scale(&m, style.size * style.widthScale, style.size);
    cairo_set_font_matrix(cr, &m);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void drawText(cairo_t* cr, const TextStyle& style, const std::string& text, double x, double y,
              Align align) {
    cairo_save(cr);
    useFont(cr, style);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // With an advance of 30 and x = 100, centred text starts at 85 and right-aligned text at 70.
    if (align == Align::Centre) x -= e.x_advance / 2;
    if (align == Align::Right) x -= e.x_advance;
    setColour(cr, style.colour);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void drawTextCentred(cairo_t* cr, const TextStyle& style, const std::string& text, double x,
                     double y, double angle) {
    cairo_save(cr);
    useFont(cr, style);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // Moving the origin to (x, y) before rotating makes that point the pivot.
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    setColour(cr, style.colour);
    // Cancels the bearings so the ink box straddles the origin. With x_bearing 1, width 20,
    // y_bearing -8 and height 8, the text starts at (-11, 4) and its ink spans -10 to 10 and -4 to
    // 4.
    cairo_move_to(cr, -e.x_bearing - e.width / 2, -e.y_bearing - e.height / 2);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    const double pi = M_PI;
    // Without a new sub-path, cairo would draw a line from the current point to the first arc.
    // Between arcs that joining is wanted: it supplies the straight sides. r should be at most
    // half the shorter side.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

namespace {

// One box pass along a line of n samples, each `step` bytes apart.
void boxLine(unsigned char* p, int n, int step, int radius, std::vector<int>& line) {
    // The samples are overwritten in place, so the sliding window reads the originals from this
    // copy.
    line.assign(n, 0);
    for (int i = 0; i < n; ++i) line[i] = p[i * step];
    const int width = 2 * radius + 1;
    int sum = 0;
    // Indices past either end repeat the edge sample, so the divisor stays the full width. Samples
    // 0, 0, 90, 0 with radius 1 become 0, 30, 30, 30.
    for (int i = -radius; i <= radius; ++i) sum += line[std::min(std::max(i, 0), n - 1)];
    for (int i = 0; i < n; ++i) {
        p[i * step] = static_cast<unsigned char>((sum + width / 2) / width);
        // Slides the window by one sample, adding the one that enters and dropping the one that
        // leaves, so the cost per sample does not grow with the radius.
        sum += line[std::min(i + radius + 1, n - 1)] - line[std::max(i - radius, 0)];
    }
}

}  // namespace

void blur(cairo_surface_t* surface, int radius) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Any format other than A8 is treated as four bytes per pixel.
    const int channels = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8 ? 1 : 4;
    std::vector<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int c = 0; c < channels; ++c) {
            // Neighbours in a row are one pixel apart and those in a column one stride apart;
            // adding c keeps each channel separate.
            for (int y = 0; y < h; ++y) boxLine(data + y * stride + c, w, channels, radius, line);
            for (int x = 0; x < w; ++x) boxLine(data + x * channels + c, h, stride, radius, line);
        }
    }
    cairo_surface_mark_dirty(surface);
}

// The sequence depends on the seed and the number of earlier calls, so adding or reordering draws
// changes every later value.
double Random::next() {
    // 64-bit linear congruential generator (Knuth's MMIX constants); the top bits are good enough.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the top 53 bits, which a double holds exactly; the result can be 0 but stays below 1.
    return double(state >> 11) / double(1ULL << 53);
}
