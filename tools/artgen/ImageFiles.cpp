/*
 * Encodes a cairo image as BMP or PNG. Both writers flush the surface and convert its pixels
 * through pixelAt into their own buffer before opening the target, so a panel rejected for
 * transparency leaves an existing file untouched. The BMP is assembled byte by byte with put16 and
 * put32, while the PNG rows go to libpng. File closes the stream if an exception unwinds, but
 * success needs an explicit close() to report late write errors.
 */
#include "ImageFiles.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

struct Pixel {
    unsigned char r, g, b, a;
};

// cairo keeps premultiplied native-endian ARGB words; files want straight alpha.
Pixel pixelAt(cairo_surface_t* image, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    uint32_t word;
    // Copying into a word reads the pixel in the machine's own byte order, so the shifts below
    // work on any host. The top byte is taken as alpha, so the surface should be ARGB32.
    std::memcpy(&word, row + 4 * x, 4);
    const unsigned a = word >> 24;
    // Fully transparent pixels carry no recoverable colour, and the division below needs a nonzero
    // alpha.
    if (a == 0) return {0, 0, 0, 0};
    auto straight = [a](unsigned c) {
        // Undoes the premultiplication with rounding: c = 64 at a = 128 gives (16320 + 64) / 128 =
        // 128. The clamp matters only if a component exceeds its alpha.
        return static_cast<unsigned char>(std::min(255u, (c * 255 + a / 2) / a));
    };
    return {straight((word >> 16) & 0xff), straight((word >> 8) & 0xff), straight(word & 0xff),
            static_cast<unsigned char>(a)};
}

// Low byte first, as BMP requires, whatever the host's byte order.
void put16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(v & 0xff);
    out.push_back(v >> 8);
}
void put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xff);
}

struct File {
    explicit File(const std::string& path) : f(std::fopen(path.c_str(), "wb")), path(path) {
        if (f == nullptr) throw std::runtime_error("cannot write " + path);
    }
    ~File() {
        if (f != nullptr) std::fclose(f);
    }
    // Buffered data may fail to reach the disk only at fclose, and the destructor cannot report
    // that. Call it once, after the last write.
    void close() {
        const bool ok = std::fclose(f) == 0;
        // Cleared before the throw so that the destructor does not close the stream a second time.
        f = nullptr;
        if (!ok) throw std::runtime_error("cannot write " + path);
    }
    std::FILE* f;
    std::string path;
};

}  // namespace

void writeBmp(const std::string& path, cairo_surface_t* image) {
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    // Rounds the row up to a multiple of four: 5 pixels take 15 bytes, so the stride is 16 with
    // one byte of padding.
    const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * uint32_t(h);
    constexpr uint32_t kHeaders = 14 + 40;
    constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dpi

    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, kHeaders + pixelBytes);
    put32(out, 0);  // reserved
    // Offset of the pixel data from the start of the file; the next field is the size of the info
    // header alone.
    put32(out, kHeaders);
    put32(out, 40);
    put32(out, uint32_t(w));
    put32(out, uint32_t(h));  // positive: bottom row first
    put16(out, 1);            // planes
    put16(out, 24);           // bits per pixel
    put32(out, 0);            // uncompressed
    put32(out, pixelBytes);
    put32(out, kPixelsPerMetre);
    put32(out, kPixelsPerMetre);
    put32(out, 0);  // colours used
    put32(out, 0);  // important colours
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const Pixel p = pixelAt(image, x, y);
            if (p.a != 255) throw std::runtime_error(path + ": the panel must be opaque");
            // BMP stores each pixel as blue, green, red.
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        for (uint32_t pad = uint32_t(w) * 3; pad < stride; ++pad) out.push_back(0);
    }
    File file(path);
    if (std::fwrite(out.data(), 1, out.size(), file.f) != out.size())
        throw std::runtime_error("cannot write " + path);
    file.close();
}

void writePng(const std::string& path, cairo_surface_t* image, bool withAlpha) {
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    const int channels = withAlpha ? 4 : 3;
    // Widening to size_t first keeps the product from overflowing int on large images.
    std::vector<unsigned char> pixels(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Pixel p = pixelAt(image, x, y);
            unsigned char* out = &pixels[(size_t(y) * w + x) * channels];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            // Without alpha the value is dropped unchecked, so a translucent pixel would be
            // written with its straight colour at full strength.
            if (withAlpha) out[3] = p.a;
        }
    }

    File file(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("cannot start libpng");
    }
    // The rows point into pixels, which must stay alive and unresized until the image is written.
    std::vector<png_bytep> rows(h);
    for (int y = 0; y < h; ++y) rows[y] = &pixels[size_t(y) * w * channels];
    // libpng reports errors by jumping back here, so this must precede the calls that write. The
    // vectors and the File are built earlier, so the jump skips no destructors and the throw then
    // cleans them up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file.f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, w, h, 8, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // libpng leaves the stream open, so closing it, and noticing a failed final flush, is done
    // here.
    file.close();
}
