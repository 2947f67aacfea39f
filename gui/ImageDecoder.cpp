/*
 * Turns PNG files and DIBs in memory into top-down RGBA pixels. Both decoders hold the header's
 * dimensions against the limits before they allocate pixel memory. decodePng owns the libpng
 * structures and the buffers, while readPng makes the calls that can fail under one setjmp, so
 * success and failure there lead to the same cleanup.
 */
#include "ImageDecoder.h"

#include <png.h>

#include <cstdint>
#include <cstring>

namespace {

// The caller's bytes and how far libpng has read; pos stays at or below size, so size - pos cannot
// wrap.
struct MemoryReader {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing with what is left avoids a sum that could overflow. png_error does not return: it
    // ends in onError, which jumps back into readPng.
    if (length > reader->size - reader->pos) png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->pos, length);
    reader->pos += length;
}

// libpng does not allow an error handler to return, hence the jump.
void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// Reads the whole image into out; false when libpng gave up. Between the setjmp here and the
// longjmp in onError lie only libpng's own C frames, and this function keeps no C++ object of its
// own, so jumping back skips no destructor.
bool readPng(png_structp png, png_infop info, MemoryReader* reader, Pixels* out,
             std::vector<png_bytep>* rows) {
    // A later libpng error resumes here. The pixels and rows belong to decodePng, which outlives
    // the jump and frees them as usual.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, reader, readFromMemory);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The side limits alone are not enough: 16384 x 16384 pixels pass them but would take 1 GiB,
    // against a limit of 64 MiB.
    if (uint64_t{width} * height * 4 > kMaxImageBytes) return false;

    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);  // only where there is no alpha yet
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below are spaced width * 4 bytes apart, so any other row size would write
    // past them.
    if (png_get_rowbytes(png, info) != size_t{width} * 4) return false;

    out->rgba.resize(size_t{width} * height * 4);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = &out->rgba[size_t{y} * width * 4];
    png_read_image(png, rows->data());
    // Reads on to the end chunk, so a file cut off after its pixels still fails.
    png_read_end(png, nullptr);
    out->width = width;
    out->height = height;
    return true;
}

// Little-endian values are put together byte by byte, which works at any alignment and on any byte
// order.
uint16_t u16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

Pixels decodePng(const unsigned char* data, size_t size) {
    // The size is tested before the signature check, which reads eight bytes.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png == nullptr) return {};
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    MemoryReader reader{data, size, 0};
    Pixels pixels;
    std::vector<png_bytep> rows;
    const bool ok = readPng(png, info, &reader, &pixels, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    // A read that failed late may have filled part of pixels, so an empty image is returned
    // instead.
    if (!ok) return {};
    return pixels;
}

Pixels decodeDib(const unsigned char* data, size_t size) {
    constexpr uint32_t kInfoHeaderSize = 40;
    if (data == nullptr || size < kInfoHeaderSize) return {};
    const uint32_t headerSize = u32(data);
    const int32_t width = int32_t(u32(data + 4));
    const int32_t height = int32_t(u32(data + 8));
    const uint16_t planes = u16(data + 12);
    const uint16_t bitCount = u16(data + 14);
    const uint32_t compression = u32(data + 16);
    const uint32_t colorsUsed = u32(data + 32);
    constexpr uint32_t kUncompressed = 0;
    if (headerSize < kInfoHeaderSize || planes != 1 || bitCount != 24 ||
        compression != kUncompressed || colorsUsed > 256)
        return {};
    if (width <= 0 || width > kMaxImageSide || height == 0 || height > kMaxImageSide ||
        height < -kMaxImageSide)
        return {};
    const bool bottomUp = height > 0;
    // A negative height means rows stored top-down; its size is the row count.
    const size_t rows = size_t(bottomUp ? height : -int64_t{height});
    if (size_t(width) * rows * 4 > kMaxImageBytes) return {};

    // A 24-bit image may still carry a colour table (a display hint); the pixels follow it.
    const uint64_t offset = uint64_t{headerSize} + uint64_t{colorsUsed} * 4;
    // Rounds a row up to a multiple of four bytes: a width of 5 has 15 bytes of colour and a
    // stride of 16.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t{3};
    // The offset is tested first because size - offset would wrap if it were larger.
    if (offset > size || stride * rows > size - offset) return {};

    Pixels pixels;
    pixels.width = width;
    pixels.height = long(rows);
    pixels.rgba.resize(size_t(width) * rows * 4);
    unsigned char* out = pixels.rgba.data();
    for (size_t y = 0; y < rows; ++y) {
        // In a bottom-up image of 3 rows, output row 0 comes from stored row 2.
        const unsigned char* in = data + offset + stride * (bottomUp ? rows - 1 - y : y);
        for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
            // The file stores blue, green, red, so the outer two change places.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    return pixels;
}
