// Decoders for the two image formats the kit loads. Both take untrusted bytes and give an empty
// image (0 x 0) for anything they cannot read completely.
#pragma once

#include <cstddef>
#include <vector>

// Pixels ready to draw: height rows of width pixels, top row first, four bytes per pixel in the
// order red, green, blue, alpha, with straight (not premultiplied) alpha.
struct Pixels {
    long width = 0;
    long height = 0;
    std::vector<unsigned char> rgba;
};

// Refused beyond these, whatever a header claims: far more than any panel needs, and small enough
// that a hostile header cannot make us allocate gigabytes.
constexpr long kMaxImageSide = 16384;
constexpr size_t kMaxImageBytes = size_t{64} << 20;

// A PNG file of any colour type and bit depth; palette, grey and 16-bit images become RGBA8,
// transparency (alpha channel or tRNS) is kept.
Pixels decodePng(const unsigned char* data, size_t size);

// A device-independent bitmap as a resource holds it: BITMAPINFOHEADER (or a later, longer
// header), optional colour table, then uncompressed 24-bit rows padded to four bytes, bottom-up
// for a positive height. The pixels come out opaque.
Pixels decodeDib(const unsigned char* data, size_t size);
