/*
 * Reduces audio to the lowest and highest sample of each pixel column and draws the result with
 * cairo as PNG bytes in memory. Waveform::add takes the samples block by block, and its running
 * position picks the column. drawPicture shows input and output in two panels through drawPanel,
 * while drawThumbnail lays one over the other in a single plot. Both draw on a Canvas and return
 * what its png() gives, so an empty vector means that encoding failed. A column is drawn one pixel
 * wide, so each Waveform needs the column count of the picture it is meant for.
 */
#include "Plot.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace render {

namespace {

// Layout, in pixels.
constexpr double kMargin = 30.0;
// The panels span 110 to 324 and 362 to 576; the 38 pixels between them hold the second panel's
// label, drawn 9 above its top.
constexpr double kPanelTop[2] = {110.0, 362.0};
constexpr double kPanelHeight = 214.0;
// Also the number of columns that pictureColumns() reports, so plot and waveform change together.
constexpr double kPlotWidth = kPictureWidth - 2 * kMargin;
constexpr double kThumbnailMargin = 4.0;
constexpr double kThumbnailPlotWidth = kThumbnailWidth - 2 * kThumbnailMargin;
constexpr double kThumbnailPlotHeight = kThumbnailHeight - 2 * kThumbnailMargin;

struct Colour {
    double r, g, b;
};
constexpr Colour kBackground{0.97, 0.97, 0.96}, kPanel{1.0, 1.0, 1.0}, kInk{0.13, 0.14, 0.16},
    kMuted{0.45, 0.47, 0.50}, kGrid{0.86, 0.87, 0.89}, kTail{0.93, 0.93, 0.94};
// Indexed by channel in drawPanel; Waveform keeps at most two channels, so the index stays inside.
constexpr Colour kChannel[2] = {{0.16, 0.43, 0.86}, {0.88, 0.45, 0.12}};
constexpr Colour kOutline{0.80, 0.81, 0.83};  // the input behind a thumbnail's output

void paint(cairo_t* cr, Colour c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Text comes from fixed font files so that pictures are the same everywhere; the faces live as
// long as the process. Without the files, cairo's own font lookup stands in.
struct Fonts {
    // Null when its file could not be loaded; font() then falls back for that weight alone.
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* bold = nullptr;
};

// The cairo face goes on using the FT_Face, so closing it here would leave the returned face
// dangling.
cairo_font_face_t* loadFace(FT_Library library, const char* file) {
    FT_Face face = nullptr;
    const std::string path = std::string(BRAKVANE_FONT_DIR) + "/" + file;
    if (!library || FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}

// The static is initialised on the first call only, so the files are read once and the warning
// appears at most once per process.
const Fonts& fonts() {
    static const Fonts loaded = [] {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
        Fonts f;
        f.regular = loadFace(library, "DejaVuSans.ttf");
        f.bold = loadFace(library, "DejaVuSans-Bold.ttf");
        if (!f.regular || !f.bold)
            std::fprintf(stderr,
                         "brakvane-render: no DejaVu fonts in %s; text drawn with another "
                         "font\n",
                         BRAKVANE_FONT_DIR);
        return f;
    }();
    return loaded;
}

void font(cairo_t* cr, bool bold, double size) {
    cairo_font_face_t* face = bold ? fonts().bold : fonts().regular;
    if (face)
        cairo_set_font_face(cr, face);
    else
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// y is the baseline; x is the left end of the text, or the right end with alignRight. The width is
// measured in the current font, so font() has to come first.
void text(cairo_t* cr, double x, double y, const std::string& s, bool alignRight = false) {
    if (alignRight) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, s.c_str(), &e);
        x -= e.x_advance;
    }
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

// The margin is included: frame 250 of 1000 lands a quarter of the plot width right of kMargin.
// With no frames everything falls on the left edge.
double frameX(double frame, int64_t total) {
    return kMargin + (total > 0 ? frame / static_cast<double>(total) * kPlotWidth : 0.0);
}

// One panel: a lane per channel (left above right), bar lines numbered, the tail shaded.
void drawPanel(cairo_t* cr, double top, const Waveform& wave, const std::string& label,
               const std::string& file, const PictureTime& time) {
    const double left = kMargin, right = kMargin + kPlotWidth, bottom = top + kPanelHeight;

    paint(cr, kInk);
    font(cr, true, 14);
    text(cr, left, top - 9, label);
    paint(cr, kMuted);
    font(cr, false, 12);
    text(cr, right, top - 9, file, true);

    paint(cr, kPanel);
    cairo_rectangle(cr, left, top, kPlotWidth, kPanelHeight);
    cairo_fill(cr);
    // Shaded after the panel's fill and before the bar lines, which would otherwise be covered.
    if (time.inputFrames < time.totalFrames) {
        const double x = frameX(static_cast<double>(time.inputFrames), time.totalFrames);
        paint(cr, kTail);
        cairo_rectangle(cr, x, top, right - x, kPanelHeight);
        cairo_fill(cr);
        paint(cr, kMuted);
        font(cr, false, 11);
        text(cr, right - 6, top + 14, "tail", true);
    }

    // Bar lines with their numbers, thinned out when bars are narrow.
    cairo_set_line_width(cr, 1.0);
    // Set again because the tail's label, which uses the same font, is drawn only when there is a
    // tail.
    font(cr, false, 11);
    const double barWidth =
        time.totalFrames > 0 ? time.framesPerBar / time.totalFrames * kPlotWidth : kPlotWidth;
    // Keeps numbered lines at least 40 pixels apart: bars 15 pixels wide give 40 / 15 = 2.67,
    // rounded up to every third bar, 45 pixels.
    const int64_t every = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(40.0 / barWidth)));
    // Without the framesPerBar test a zero would keep the product at 0 and the loop would never
    // end.
    for (int64_t bar = 0; time.framesPerBar > 0 && bar * time.framesPerBar < time.totalFrames;
         bar += every) {
        // The middle of a pixel: a line one pixel wide at 47.5 fills the pixel from 47 to 48,
        // while one at 47 would smear over two.
        const double x = std::floor(frameX(bar * time.framesPerBar, time.totalFrames)) + 0.5;
        paint(cr, kGrid);
        cairo_move_to(cr, x, top);
        cairo_line_to(cr, x, bottom);
        cairo_stroke(cr);
        paint(cr, kMuted);
        text(cr, x + 4, bottom - 5, std::to_string(time.startBar + bar));
    }

    // A waveform without channels still gets one lane with its zero line, and the height is never
    // divided by zero.
    const int lanes = std::max(1, wave.channels());
    const double laneHeight = kPanelHeight / lanes;
    for (int c = 0; c < lanes; ++c) {
        const double laneTop = top + c * laneHeight;
        // With two lanes each is 107 high, so a sample of 1.0 reaches 53.5 * 0.9 = 48.15 pixels
        // from the middle.
        const double middle = laneTop + laneHeight / 2, scale = laneHeight / 2 * 0.9;
        paint(cr, kGrid);
        cairo_move_to(cr, left, std::floor(middle) + 0.5);
        cairo_line_to(cr, right, std::floor(middle) + 0.5);
        if (c > 0) {
            cairo_move_to(cr, left, std::floor(laneTop) + 0.5);
            cairo_line_to(cr, right, std::floor(laneTop) + 0.5);
        }
        cairo_stroke(cr);
        if (c >= wave.channels()) continue;

        // Samples beyond about 1.11 would reach into the neighbouring lane; the clip cuts them off
        // and the restore lifts it again.
        cairo_save(cr);
        cairo_rectangle(cr, left, laneTop, kPlotWidth, laneHeight);
        cairo_clip(cr);
        paint(cr, kChannel[c]);
        for (int column = 0; column < wave.columns(); ++column) {
            if (wave.empty(column)) continue;
            // y grows downwards in cairo, so the highest sample gives the upper edge.
            const double y0 = middle - wave.high(column, c) * scale;
            const double y1 = middle - wave.low(column, c) * scale;
            // At least one pixel high, so that silence shows as a line. The rectangles gather in
            // one path, filled once after the loop.
            cairo_rectangle(cr, kMargin + column, y0, 1.0, std::max(1.0, y1 - y0));
        }
        cairo_fill(cr);
        cairo_restore(cr);
        if (lanes > 1) {
            paint(cr, kMuted);
            font(cr, true, 11);
            text(cr, left + 6, laneTop + 14, c == 0 ? "L" : "R");
        }
    }

    // Inset by half a pixel so that the whole border lies inside the panel, and drawn last so that
    // the waveform does not cover it.
    paint(cr, kGrid);
    cairo_rectangle(cr, left + 0.5, top + 0.5, kPlotWidth - 1, kPanelHeight - 1);
    cairo_stroke(cr);
}

// cairo hands over the PNG in successive pieces; an error status returned here ends the encoding
// and reaches png() as its result.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    try {  // nothing may be thrown through cairo
        auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
        bytes->insert(bytes->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        return CAIRO_STATUS_NO_MEMORY;
    }
}

// A drawing surface with the settings every picture is drawn with, and its PNG bytes at the end.
class Canvas {
public:
    Canvas(int width, int height)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
          cr_(cairo_create(surface_)) {
        // Fixed here so that the system's font settings do not alter the pictures; without metric
        // hinting, text advances are not rounded to whole pixels.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr_, options);
        cairo_font_options_destroy(options);
    }
    ~Canvas() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }

    // Empty when cairo could not encode it.
    std::vector<unsigned char> png() {
        std::vector<unsigned char> bytes;
        cairo_surface_flush(surface_);
        // A failure may come after some pieces were appended, so the partial PNG is dropped.
        if (cairo_surface_write_to_png_stream(surface_, appendBytes, &bytes) !=
            CAIRO_STATUS_SUCCESS)
            bytes.clear();
        return bytes;
    }

private:
    // Has to stay declared before cr_: members are initialised in this order, and cr_ is created
    // from it.
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// The smallest and the largest sample of a column over both channels; false for an empty one.
bool extent(const Waveform& wave, int column, float* low, float* high) {
    // low and high are left untouched here, so the caller may read them only after true.
    if (wave.channels() < 1 || wave.empty(column)) return false;
    *low = wave.low(column, 0);
    *high = wave.high(column, 0);
    for (int c = 1; c < wave.channels(); ++c) {
        *low = std::min(*low, wave.low(column, c));
        *high = std::max(*high, wave.high(column, c));
    }
    return true;
}

}  // namespace

// Low 1 with high -1 is an impossible pair that marks a column without samples. Two slots are kept
// per column even for mono, so the index is column * 2 + c throughout. At least one column exists,
// which keeps the last index valid.
Waveform::Waveform(int64_t totalFrames, int channels, int columns)
    : total_(totalFrames),
      channels_(std::min(channels, 2)),
      columns_(std::max(columns, 1)),
      low_(static_cast<size_t>(columns_) * 2, 1.0f),
      high_(static_cast<size_t>(columns_) * 2, -1.0f) {}

int Waveform::pictureColumns() { return static_cast<int>(kPlotWidth); }
int Waveform::thumbnailColumns() { return static_cast<int>(kThumbnailPlotWidth); }

// Blocks must come in playing order, since position_ carries on from the previous call. channels
// is the stride of the data: it may exceed the channels kept, whose extras are ignored, but must
// not be smaller.
void Waveform::add(const float* interleaved, int channels, int64_t frames) {
    const int64_t cols = columns_;
    for (int64_t i = 0; i < frames; ++i, ++position_) {
        // Frame 255 of 1000 over 100 columns gives 25500 / 1000 = column 25. Frames past the
        // announced total gather in the last column instead of running off the end.
        const int64_t column =
            total_ > 0 ? std::min(cols - 1, position_ * cols / total_) : cols - 1;
        for (int c = 0; c < channels_; ++c) {
            const float v = interleaved[i * channels + c];
            // A NaN or infinity has no place on the scale; a column holding nothing else stays
            // marked as empty.
            if (!std::isfinite(v)) continue;
            float& lo = low_[column * 2 + c];
            float& hi = high_[column * 2 + c];
            // Replaces both markers at once: with a first sample of 1.5, the minimum alone would
            // keep the marker's 1.0 as a false low.
            if (hi < lo) lo = hi = v;  // first sample of the column
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
}

std::vector<unsigned char> drawPicture(const Waveform& input, const Waveform& output,
                                       const PictureText& words, const PictureTime& time) {
    Canvas canvas(kPictureWidth, kPictureHeight);
    cairo_t* cr = canvas.cr();
    paint(cr, kBackground);
    cairo_paint(cr);
    paint(cr, kInk);
    font(cr, true, 24);
    text(cr, kMargin, 42, words.title);
    paint(cr, kMuted);
    font(cr, false, 13);
    text(cr, kMargin, 66, words.detail);
    text(cr, kMargin + kPlotWidth, 42, "brakvane-render", true);

    // Both panels get the same time, so a moment in the input stands directly above the same
    // moment in the output.
    drawPanel(cr, kPanelTop[0], input, "input", words.inputName, time);
    drawPanel(cr, kPanelTop[1], output, "output", words.outputName, time);
    return canvas.png();
}

std::vector<unsigned char> drawThumbnail(const Waveform& input, const Waveform& output,
                                         const PictureTime& time) {
    Canvas canvas(kThumbnailWidth, kThumbnailHeight);
    cairo_t* cr = canvas.cr();
    const double left = kThumbnailMargin, top = kThumbnailMargin;
    const double right = left + kThumbnailPlotWidth, bottom = top + kThumbnailPlotHeight;
    const double middle = top + kThumbnailPlotHeight / 2, scale = kThumbnailPlotHeight / 2 * 0.9;
    auto x = [&](double frame) {
        return left + (time.totalFrames > 0 ? frame / time.totalFrames * kThumbnailPlotWidth : 0.0);
    };

    paint(cr, kBackground);
    cairo_paint(cr);
    paint(cr, kPanel);
    cairo_rectangle(cr, left, top, kThumbnailPlotWidth, kThumbnailPlotHeight);
    cairo_fill(cr);
    if (time.inputFrames < time.totalFrames) {
        const double tail = x(static_cast<double>(time.inputFrames));
        paint(cr, kTail);
        cairo_rectangle(cr, tail, top, right - tail, kThumbnailPlotHeight);
        cairo_fill(cr);
    }

    cairo_set_line_width(cr, 1.0);
    paint(cr, kGrid);
    // Starts at 1 because bar 0 falls on the left edge, where the border goes. These lines and the
    // zero line form one path with a single stroke.
    for (int64_t bar = 1; time.framesPerBar > 0 && bar * time.framesPerBar < time.totalFrames;
         ++bar) {
        const double at = std::floor(x(bar * time.framesPerBar)) + 0.5;
        cairo_move_to(cr, at, top);
        cairo_line_to(cr, at, bottom);
    }
    cairo_move_to(cr, left, std::floor(middle) + 0.5);
    cairo_line_to(cr, right, std::floor(middle) + 0.5);
    cairo_stroke(cr);

    // Both channels as one: the input's outline, the output over it.
    cairo_save(cr);
    cairo_rectangle(cr, left, top, kThumbnailPlotWidth, kThumbnailPlotHeight);
    cairo_clip(cr);
    const struct {
        const Waveform& wave;
        Colour colour;
    } layers[] = {{input, kOutline}, {output, kChannel[0]}};
    // Order matters: the output comes second and covers the input, which stays visible only where
    // it reaches further.
    for (const auto& layer : layers) {
        paint(cr, layer.colour);
        for (int column = 0; column < layer.wave.columns(); ++column) {
            float low, high;
            if (!extent(layer.wave, column, &low, &high)) continue;
            const double y0 = middle - high * scale, y1 = middle - low * scale;
            cairo_rectangle(cr, left + column, y0, 1.0, std::max(1.0, y1 - y0));
        }
        cairo_fill(cr);
    }
    cairo_restore(cr);

    paint(cr, kGrid);
    cairo_rectangle(cr, left + 0.5, top + 0.5, kThumbnailPlotWidth - 1, kThumbnailPlotHeight - 1);
    cairo_stroke(cr);
    return canvas.png();
}

}  // namespace render
