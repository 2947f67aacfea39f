// Which image an id loads when the module carries more than one kind under it: as on Windows, a
// resource of the custom type "PNG" first, the standard bitmap only when there is no PNG. This
// executable brings its own resource table in place of the plug-in's.
#include <gtest/gtest.h>

#include "CBitmap.h"
#include "EmbeddedResources.h"

namespace {

// 1 x 1 RGBA pixel (10, 20, 30, 40).
const unsigned char kPngOnePixel[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0xda, 0x63, 0xe0, 0x12, 0x91, 0xd3, 0x00, 0x00, 0x00, 0xcd, 0x00, 0x65, 0xb5, 0xc7,
    0x96, 0x52, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// 3 x 1 RGBA pixels (1, 2, 3, 255), (4, 5, 6, 255), (7, 8, 9, 128).
const unsigned char kPngThreePixels[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1b, 0xe0, 0x14,
    0xb4, 0x00, 0x00, 0x00, 0x15, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x60, 0x64, 0x62, 0xfe,
    0xcf, 0xc2, 0xca, 0xf6, 0x9f, 0x9d, 0x83, 0xb3, 0x01, 0x00, 0x0f, 0x6c, 0x02, 0xac, 0x2f, 0xbe,
    0xb0, 0xe4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A DIB of 2 x 1 pixels, blue-green-red (0, 0, 255) then (0, 255, 0), row padded to 8 bytes.
const unsigned char kDibTwoPixels[] = {
    40, 0, 0,   0,                 // header size
    2,  0, 0,   0, 1,   0, 0, 0,   // width, height
    1,  0, 24,  0,                 // planes, bits per pixel
    0,  0, 0,   0, 8,   0, 0, 0,   // uncompressed, size of the pixels
    0,  0, 0,   0, 0,   0, 0, 0,   // resolution
    0,  0, 0,   0, 0,   0, 0, 0,   // colours
    0,  0, 255, 0, 255, 0, 0, 0};  // the row

// Damaged: the PNG signature only.
const unsigned char kPngSignatureOnly[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a};

}  // namespace

const EmbeddedResource kEmbeddedResources[] = {
    {200, ResourceType::Bitmap, kDibTwoPixels, sizeof kDibTwoPixels},  // both kinds, bitmap first
    {200, ResourceType::Png, kPngOnePixel, sizeof kPngOnePixel},
    {201, ResourceType::Bitmap, kDibTwoPixels, sizeof kDibTwoPixels},       // only a bitmap
    {202, ResourceType::Png, kPngThreePixels, sizeof kPngThreePixels},      // only a PNG
    {203, ResourceType::Png, kPngSignatureOnly, sizeof kPngSignatureOnly},  // a broken PNG ...
    {203, ResourceType::Bitmap, kDibTwoPixels, sizeof kDibTwoPixels},       // ... and a bitmap
};
const size_t kEmbeddedResourceCount = sizeof kEmbeddedResources / sizeof kEmbeddedResources[0];

TEST(LookupOrderTest, PngComesBeforeTheBitmapOfTheSameId) {
    const struct {
        long id;
        long width;
        unsigned char firstPixel[4];
    } cases[] = {
        {200, 1, {10, 20, 30, 40}},  // the PNG, with its alpha
        {201, 2, {255, 0, 0, 255}},  // no PNG: the bitmap, opaque
        {202, 3, {1, 2, 3, 255}},    // no bitmap: the PNG
        {203, 0, {}},                // a PNG that cannot be read is still the one taken
        {204, 0, {}},                // nothing under this id
    };
    for (const auto& c : cases) {
        CBitmap* bitmap = new CBitmap(c.id);
        EXPECT_EQ(bitmap->getWidth(), c.width) << c.id;
        EXPECT_EQ(bitmap->getHeight(), c.width > 0 ? 1 : 0) << c.id;
        if (c.width > 0) {
            const unsigned char* p = bitmap->getPixels();
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                      (std::vector<int>{c.firstPixel[0], c.firstPixel[1], c.firstPixel[2],
                                        c.firstPixel[3]}))
                << c.id;
        }
        bitmap->forget();
    }
    // The second pixel of the bitmap: green, so the rows were read blue-green-red.
    CBitmap* bitmap = new CBitmap(201);
    EXPECT_EQ(bitmap->getPixels()[4], 0);
    EXPECT_EQ(bitmap->getPixels()[5], 255);
    EXPECT_EQ(bitmap->getPixels()[6], 0);
    bitmap->forget();
}
