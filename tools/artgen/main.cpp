// Draws the editor's images and writes them as the plug-in carries them, plus a preview of the
// panel with its controls in place.
//
//   artgen RESOURCE_DIR PREVIEW.png
//   artgen --version
//
// Everything is drawn from code with fixed fonts, so the output is the same on every run.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "Artwork.h"
#include "ImageFiles.h"
#include "Layout.h"

namespace {

// A cairo image the size of one of the editor's images, all its frames stacked.
struct Surface {
    explicit Surface(const layout::Image& size)
        : image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height())) {}
    ~Surface() { cairo_surface_destroy(image); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    cairo_surface_t* image;
};

// The values the preview shows, by parameter.
constexpr struct {
    int tag;
    double value;
} kPreviewValues[] = {
    {kFreq, 0.62},         {kQ, 0.35},
    {kSync, 1.0},          {kFilterType, 0.0},
    {kModSource, 0.5},     {kLfoRateMultiple, 1.0},
    {kLfoRate, 0.45},      {kLfoEffect, 0.7},
    {kEnvEffect, 0.25},    {kSens, 0.5},
    {kBitCrush, 0.0},      {kBeat, 3.0 / 6.0},
    {kReverseEnv, 0.0},    {kScrambleDry, 0.0},
    {kScrambleWet, 1.0},   {kMix, 0.8},
    {kOutputVolume, 0.75},
};

double previewValue(int tag) {
    for (const auto& v : kPreviewValues)
        if (v.tag == tag) return v.value;
    return 0.0;
}

// Draws each frame of a strip into its own band, clipped so that nothing spills into the next.
template <typename DrawFrame>
void drawStrip(cairo_surface_t* strip, const layout::Image& image, DrawFrame drawFrame) {
    for (int i = 0; i < image.frames; ++i) {
        cairo_t* cr = cairo_create(strip);
        cairo_rectangle(cr, 0, i * image.frameHeight, image.width, image.frameHeight);
        cairo_clip(cr);
        cairo_translate(cr, 0, i * image.frameHeight);
        drawFrame(cr, i);
        cairo_destroy(cr);
    }
}

// The frame a control of this kind shows for a value, as the kit picks it.
int frameFor(layout::Kind kind, double value) {
    switch (kind) {
        case layout::Kind::Knob: return int(value * (layout::kKnobImage.frames - 1));
        case layout::Kind::Switch: return int(value * 2 + 0.5);
        case layout::Kind::Button: return value == 0.0 ? 0 : 1;
    }
    return 0;
}

void writePreview(const std::string& path, cairo_surface_t* panel, cairo_surface_t* knob,
                  cairo_surface_t* switches, cairo_surface_t* button) {
    Surface preview(layout::kPanelImage);
    cairo_t* cr = cairo_create(preview.image);
    cairo_set_source_surface(cr, panel, 0, 0);
    cairo_paint(cr);
    for (const layout::Control& c : layout::kControls) {
        cairo_surface_t* strip = c.kind == layout::Kind::Knob     ? knob
                                 : c.kind == layout::Kind::Switch ? switches
                                                                  : button;
        const Rect r = rectOf(c);
        const double h = r.bottom - r.top;
        cairo_save(cr);
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, strip, r.left,
                                 r.top - frameFor(c.kind, previewValue(c.tag)) * h);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    writePng(path, preview.image, false);
}

void generate(const std::string& resources, const std::string& preview) {
    Fonts fonts(BRAKVANE_FONT_DIR);

    Surface panel(layout::kPanelImage);
    cairo_t* cr = cairo_create(panel.image);
    drawPanel(cr, fonts);
    cairo_destroy(cr);

    Surface knob(layout::kKnobImage);
    drawStrip(knob.image, layout::kKnobImage,
              [&](cairo_t* c, int i) { drawKnobFrame(c, fonts, i); });
    Surface switches(layout::kSwitchImage);
    drawStrip(switches.image, layout::kSwitchImage,
              [](cairo_t* c, int i) { drawSwitchFrame(c, i); });
    Surface button(layout::kButtonImage);
    drawStrip(button.image, layout::kButtonImage,
              [](cairo_t* c, int i) { drawButtonFrame(c, i == 1); });

    writeBmp(resources + "/panel.bmp", panel.image);
    writePng(resources + "/knob.png", knob.image, true);
    writePng(resources + "/switch.png", switches.image, true);
    writePng(resources + "/button.png", button.image, true);
    writePreview(preview, panel.image, knob.image, switches.image, button.image);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::puts("artgen " BRAKVANE_VERSION);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: artgen RESOURCE_DIR PREVIEW.png\n       artgen --version\n");
        return 2;
    }
    try {
        generate(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
