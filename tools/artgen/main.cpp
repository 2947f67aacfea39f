// Draws the editor's images and writes them as the plug-in carries them, plus a preview of the
// panel with its controls in place.
//
//   artgen RESOURCE_DIR PREVIEW.png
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

struct Surface {
    Surface(int w, int h) : image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
    ~Surface() { cairo_surface_destroy(image); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    cairo_surface_t* image;
};

// Draws each frame of a strip into its own band, clipped so that nothing spills into the next.
template <typename DrawFrame>
void drawStrip(cairo_surface_t* strip, int frameHeight, int frames, DrawFrame drawFrame) {
    const int width = cairo_image_surface_get_width(strip);
    for (int i = 0; i < frames; ++i) {
        cairo_t* cr = cairo_create(strip);
        cairo_rectangle(cr, 0, i * frameHeight, width, frameHeight);
        cairo_clip(cr);
        cairo_translate(cr, 0, i * frameHeight);
        drawFrame(cr, i);
        cairo_destroy(cr);
    }
}

// The frame a control of this kind shows for a value, as the kit picks it.
int frameFor(Kind kind, double value) {
    switch (kind) {
        case Kind::Knob: return int(value * (kKnobFrames - 1));
        case Kind::Switch: return int(value * 2 + 0.5);
        case Kind::Button: return value == 0.0 ? 0 : 1;
    }
    return 0;
}

void writePreview(const std::string& path, cairo_surface_t* panel, cairo_surface_t* knob,
                  cairo_surface_t* switches, cairo_surface_t* button) {
    Surface preview(kPanelWidth, kPanelHeight);
    cairo_t* cr = cairo_create(preview.image);
    cairo_set_source_surface(cr, panel, 0, 0);
    cairo_paint(cr);
    for (const PreviewControl& c : kPreviewControls) {
        cairo_surface_t* strip = c.kind == Kind::Knob     ? knob
                                 : c.kind == Kind::Switch ? switches
                                                          : button;
        const double h = c.rect.bottom - c.rect.top;
        cairo_save(cr);
        cairo_rectangle(cr, c.rect.left, c.rect.top, c.rect.right - c.rect.left, h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, strip, c.rect.left,
                                 c.rect.top - frameFor(c.kind, c.value) * h);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    writePng(path, preview.image, false);
}

void generate(const std::string& resources, const std::string& preview) {
    Fonts fonts(BRAKVANE_FONT_DIR);

    Surface panel(kPanelWidth, kPanelHeight);
    cairo_t* cr = cairo_create(panel.image);
    drawPanel(cr, fonts);
    cairo_destroy(cr);

    Surface knob(kKnobWidth, kKnobFrameHeight * kKnobFrames);
    drawStrip(knob.image, kKnobFrameHeight, kKnobFrames,
              [&](cairo_t* c, int i) { drawKnobFrame(c, fonts, i); });
    Surface switches(kSwitchWidth, kSwitchFrameHeight * kSwitchFrames);
    drawStrip(switches.image, kSwitchFrameHeight, kSwitchFrames,
              [](cairo_t* c, int i) { drawSwitchFrame(c, i); });
    Surface button(kButtonSize, kButtonSize * kButtonFrames);
    drawStrip(button.image, kButtonSize, kButtonFrames,
              [](cairo_t* c, int i) { drawButtonFrame(c, i == 1); });

    writeBmp(resources + "/panel.bmp", panel.image);
    writePng(resources + "/knob.png", knob.image, true);
    writePng(resources + "/switch.png", switches.image, true);
    writePng(resources + "/button.png", button.image, true);
    writePreview(preview, panel.image, knob.image, switches.image, button.image);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: artgen RESOURCE_DIR PREVIEW.png\n");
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
