// Decoding images from bytes: every PNG colour type and bit depth becomes RGBA8 with its
// transparency, a 24-bit DIB becomes opaque top-down pixels, and hostile or damaged data gives an
// empty image without crashing.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CBitmap.h"
#include "MyVstLayout.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// The decoded pixels of bytes of the given kind, or none when the image is empty.
struct Decoded {
    long width = 0, height = 0;
    std::vector<Rgba> pixels;
};

Decoded decode(ResourceType type, const Bytes& bytes) {
    CBitmap* bitmap = new CBitmap(type, bytes.data(), bytes.size());
    Decoded d{bitmap->getWidth(), bitmap->getHeight(), {}};
    if (const unsigned char* p = bitmap->getPixels())
        for (long i = 0; i < d.width * d.height; ++i, p += 4)
            d.pixels.push_back({p[0], p[1], p[2], p[3]});
    bitmap->forget();
    return d;
}

// A PNG written by libpng from raw rows in the file's own layout.
struct TestPng {
    int width, height, colorType, bitDepth;
    Bytes rows;  // all rows, each padded to a whole byte
    std::vector<png_color> palette = {};
    Bytes transparency = {};   // palette entries' alpha
    int transparentGrey = -1;  // the grey value that tRNS makes transparent
    bool interlaced = false;
};

void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes encodePng(const TestPng& image) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test image";
        return {};
    }
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty())
        png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
    if (!image.transparency.empty())
        png_set_tRNS(png, info, image.transparency.data(), int(image.transparency.size()), nullptr);
    png_color_16 grey{};
    grey.gray = png_uint_16(image.transparentGrey);
    if (image.transparentGrey >= 0) png_set_tRNS(png, info, nullptr, 1, &grey);
    png_write_info(png, info);
    const size_t stride = image.rows.size() / image.height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.height; ++y)
        rows.push_back(const_cast<png_bytep>(&image.rows[y * stride]));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes committedFile(const std::string& name) {
    std::ifstream in(std::string(BRAKVANE_RESOURCE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = v & 0xff;
    b[at + 1] = v >> 8;
}

// A 24-bit DIB of width x height whose pixel (x, y), counted from the top, is
// (10x + y, 100 + y, 200 - x): rows in file order, padded to four bytes.
Bytes makeDib(int32_t width, int32_t height, uint32_t headerSize = 40, uint32_t colours = 0) {
    const int rows = height < 0 ? -height : height;
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t{3};
    Bytes b(headerSize + colours * 4 + stride * rows, 0xEE);  // padding bytes that must be skipped
    std::fill(b.begin(), b.begin() + headerSize, 0);
    put32(b, 0, headerSize);
    put32(b, 4, uint32_t(width));
    put32(b, 8, uint32_t(height));
    put16(b, 12, 1);
    put16(b, 14, 24);
    put32(b, 32, colours);
    for (int fileRow = 0; fileRow < rows; ++fileRow) {
        const int y = height > 0 ? rows - 1 - fileRow : fileRow;
        unsigned char* p = &b[headerSize + colours * 4 + fileRow * stride];
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = uint8_t(200 - x);
            p[1] = uint8_t(100 + y);
            p[2] = uint8_t(10 * x + y);
        }
    }
    return b;
}

Rgba expectedDibPixel(int x, int y) { return {10 * x + y, 100 + y, 200 - x, 255}; }

// Rewrites a PNG chunk's CRC after its contents were changed, so that only the change is wrong.
void fixCrc(Bytes& png, size_t chunkStart) {
    const uint32_t length = uint32_t(png[chunkStart]) << 24 | uint32_t(png[chunkStart + 1]) << 16 |
                            uint32_t(png[chunkStart + 2]) << 8 | png[chunkStart + 3];
    const uLong crc = crc32(0, &png[chunkStart + 4], length + 4);
    for (int i = 0; i < 4; ++i) png[chunkStart + 8 + length + i] = (crc >> (24 - 8 * i)) & 0xff;
}

}  // namespace

TEST(DecoderTest, EveryPngLayoutBecomesRgbaWithItsTransparency) {
    const std::vector<png_color> palette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}, {9, 8, 7}};
    const struct {
        const char* name;
        TestPng image;
        std::vector<Rgba> expected;  // row by row
    } cases[] = {
        {"grey 8",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x00, 0x80}},
         {{0, 0, 0, 255}, {128, 128, 128, 255}}},
        {"grey 1",
         {3, 1, PNG_COLOR_TYPE_GRAY, 1, {0b10100000}},
         {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
        {"grey 4 with tRNS",
         {2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x3F}, {}, {}, 3},
         {{51, 51, 51, 0}, {255, 255, 255, 255}}},
        {"grey 16", {1, 1, PNG_COLOR_TYPE_GRAY, 16, {0xAB, 0xCD}}, {{171, 171, 171, 255}}},
        {"grey and alpha 8",
         {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x80}},
         {{64, 64, 64, 128}}},
        {"RGB 8",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 250, 251, 252}},
         {{1, 2, 3, 255}, {250, 251, 252, 255}}},
        {"RGB 16",
         {1, 1, PNG_COLOR_TYPE_RGB, 16, {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}},
         {{255, 0, 128, 255}}},
        {"RGBA 8",
         {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {9, 8, 7, 0, 90, 80, 70, 60}},
         {{9, 8, 7, 0}, {90, 80, 70, 60}}},
        {"RGBA 16",
         {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x80, 0x00}},
         {{18, 86, 154, 128}}},
        {"palette 8 with tRNS",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, palette, {0x00, 0x7F}},
         {{10, 20, 30, 0}, {200, 100, 50, 127}, {0, 255, 0, 255}}},
        {"palette 2",
         {4, 1, PNG_COLOR_TYPE_PALETTE, 2, {0b00011011}, palette},
         {{10, 20, 30, 255}, {200, 100, 50, 255}, {0, 255, 0, 255}, {9, 8, 7, 255}}},
        {"two rows",
         {1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 1, 1, 1, 2, 2, 2, 2}},
         {{1, 1, 1, 1}, {2, 2, 2, 2}}},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(ResourceType::Png, encodePng(c.image));
        EXPECT_EQ(d.width, c.image.width) << c.name;
        EXPECT_EQ(d.height, c.image.height) << c.name;
        EXPECT_EQ(d.pixels, c.expected) << c.name;
    }
}

TEST(DecoderTest, InterlacedPngComesOutInPlainRowOrder) {
    TestPng image{11, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}};
    std::vector<Rgba> expected;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgba p{x * 20, y * 25, x + y, 255 - x * y};
            expected.push_back(p);
            image.rows.insert(image.rows.end(),
                              {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), uint8_t(p.a)});
        }
    }
    image.interlaced = true;
    const Decoded d = decode(ResourceType::Png, encodePng(image));
    EXPECT_EQ(d.width, 11);
    EXPECT_EQ(d.height, 9);
    EXPECT_EQ(d.pixels, expected);
}

TEST(DecoderTest, DamagedPngGivesAnEmptyImage) {
    const Bytes good = committedFile("button.png");
    ASSERT_GT(good.size(), 100u);
    ASSERT_EQ(decode(ResourceType::Png, good).width, 20);

    // Every truncation, down to nothing: none may decode, none may read past the end.
    for (size_t length = 0; length < good.size(); ++length) {
        const Bytes cut(good.begin(), good.begin() + length);
        EXPECT_EQ(decode(ResourceType::Png, cut).width, 0) << "cut at " << length;
    }

    // The IHDR chunk starts after the 8-byte signature; its data after 8 more bytes.
    constexpr size_t kIhdr = 8, kIhdrData = 16;
    const struct {
        const char* name;
        size_t at;
        unsigned char value;
        bool fixCrc;
    } damage[] = {
        {"a flipped signature byte", 1, 'p', false},
        {"a width with a wrong CRC", kIhdrData + 3, 21, false},
        {"a flipped byte in the image data", good.size() / 2, 0, false},
        {"bit depth 7", kIhdrData + 8, 7, true},
        {"colour type 5", kIhdrData + 9, 5, true},
        {"compression method 1", kIhdrData + 10, 1, true},
    };
    for (const auto& d : damage) {
        Bytes bad = good;
        bad[d.at] = bad[d.at] == d.value ? d.value ^ 0xff : d.value;
        if (d.fixCrc) fixCrc(bad, kIhdr);
        EXPECT_EQ(decode(ResourceType::Png, bad).width, 0) << d.name;
    }

    // Sizes a header may claim, each with a valid CRC: none may make us allocate for it.
    const struct {
        uint32_t width, height;
    } sizes[] = {{0, 40},         {20, 0},        {1u << 30, 1u << 30},
                 {0x7fffffff, 1}, {20, 1u << 24}, {16384, 16384}};
    for (const auto& s : sizes) {
        Bytes bad = good;
        for (int i = 0; i < 4; ++i) {
            bad[kIhdrData + i] = (s.width >> (24 - 8 * i)) & 0xff;
            bad[kIhdrData + 4 + i] = (s.height >> (24 - 8 * i)) & 0xff;
        }
        fixCrc(bad, kIhdr);
        EXPECT_EQ(decode(ResourceType::Png, bad).width, 0) << s.width << " x " << s.height;
    }

    // Noise after a valid signature.
    Bytes noise(good.begin(), good.begin() + 8);
    for (int i = 0; i < 4096; ++i) noise.push_back(uint8_t(i * 7919 >> 3));
    EXPECT_EQ(decode(ResourceType::Png, noise).width, 0);
    // A bitmap handed over as a PNG.
    EXPECT_EQ(decode(ResourceType::Png, makeDib(2, 2)).width, 0);
}

TEST(DecoderTest, DibBecomesOpaqueTopDownPixels) {
    const struct {
        const char* name;
        Bytes dib;
        int width, height;
    } cases[] = {
        {"bottom-up, rows padded", makeDib(3, 2), 3, 2},
        {"top-down", makeDib(3, -2), 3, 2},
        {"rows without padding", makeDib(4, 3), 4, 3},
        {"one pixel", makeDib(1, 1), 1, 1},
        {"with a colour table before the pixels", makeDib(2, 2, 40, 2), 2, 2},
        {"a version 5 header", makeDib(5, 2, 124), 5, 2},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(ResourceType::Bitmap, c.dib);
        ASSERT_EQ(d.width, c.width) << c.name;
        ASSERT_EQ(d.height, c.height) << c.name;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(d.pixels[y * c.width + x], expectedDibPixel(x, y))
                    << c.name << " at " << x << ", " << y;
    }
}

TEST(DecoderTest, TruncatedOrAbsurdDibGivesAnEmptyImage) {
    const Bytes good = makeDib(5, 4);
    for (size_t length : {size_t{0}, size_t{1}, size_t{14}, size_t{39}, size_t{40}, size_t{41},
                          good.size() - 16, good.size() - 1}) {
        const Bytes cut(good.begin(), good.begin() + length);
        EXPECT_EQ(decode(ResourceType::Bitmap, cut).width, 0) << "cut at " << length;
    }

    const struct {
        const char* name;
        size_t at;
        int bytes;
        uint32_t value;
    } fields[] = {
        {"header size of a core header", 0, 4, 12},
        {"header size beyond the data", 0, 4, 0x10000},
        {"width 0", 4, 4, 0},
        {"negative width", 4, 4, uint32_t(-5)},
        {"width 2^30", 4, 4, 1u << 30},
        {"width 2^31 - 1", 4, 4, 0x7fffffff},
        {"height 0", 8, 4, 0},
        {"height 2^30", 8, 4, 1u << 30},
        {"height -2^31", 8, 4, 0x80000000},
        {"two planes", 12, 2, 2},
        {"8 bits per pixel", 14, 2, 8},
        {"32 bits per pixel", 14, 2, 32},
        {"run-length compression", 16, 4, 1},
        {"bit fields", 16, 4, 3},
        {"a colour table past the end", 32, 4, 200},
        {"a colour table of 2^32 - 1 entries", 32, 4, 0xffffffff},
    };
    for (const auto& f : fields) {
        Bytes bad = good;
        if (f.bytes == 4)
            put32(bad, f.at, f.value);
        else
            put16(bad, f.at, uint16_t(f.value));
        EXPECT_EQ(decode(ResourceType::Bitmap, bad).width, 0) << f.name;
    }

    // A whole bitmap file handed over as a resource: its file header is not a DIB.
    Bytes file = committedFile("panel.bmp");
    ASSERT_EQ(decode(ResourceType::Bitmap, Bytes(file.begin() + 14, file.end())).width,
              layout::kPanelImage.width);
    EXPECT_EQ(decode(ResourceType::Bitmap, file).width, 0);
    // A PNG handed over as a bitmap.
    EXPECT_EQ(decode(ResourceType::Bitmap, committedFile("knob.png")).width, 0);
}

TEST(DecoderTest, NullBytesGiveAnEmptyImage) {
    for (ResourceType type : {ResourceType::Png, ResourceType::Bitmap}) {
        CBitmap* bitmap = new CBitmap(type, nullptr, 0);
        EXPECT_EQ(bitmap->getWidth(), 0);
        EXPECT_EQ(bitmap->getHeight(), 0);
        EXPECT_EQ(bitmap->getPixels(), nullptr);
        bitmap->forget();
    }
}
