// PNG files in memory decoded with the cross-built libpng, for the wine test programs.
#pragma once

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

// Decodes a PNG file in memory to RGBA; false with libpng's message in error.
inline bool decodePng(const void* data, size_t size, std::vector<unsigned char>* rgba,
                      png_uint_32* width, png_uint_32* height, std::string* error) {
    png_image read;
    std::memset(&read, 0, sizeof read);
    read.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_memory(&read, data, size);
    if (ok) {
        read.format = PNG_FORMAT_RGBA;
        rgba->resize(PNG_IMAGE_SIZE(read));
        ok = png_image_finish_read(&read, nullptr, rgba->data(), 0, nullptr);
    }
    *width = read.width;
    *height = read.height;
    if (!ok) *error = read.message;
    png_image_free(&read);
    return ok;
}
