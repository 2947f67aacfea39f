// The kit's bitmaps as the editor uses them: loaded by resource id from the plug-in's own
// resources, shared by reference count, empty (never a crash) when an id is missing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CBitmap.h"
#include "MyVstLayout.h"
#include "Resources.h"

namespace {

std::vector<unsigned char> committedFile(const std::string& name) {
    std::ifstream in(std::string(BRAKVANE_RESOURCE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(BitmapTest, EachResourceLoadsWithTheSizeOfItsImage) {
    using layout::kButtonImage, layout::kKnobImage, layout::kPanelImage, layout::kSwitchImage;
    const struct {
        long id;
        long width, height;
    } cases[] = {
        {kPanelImage.id, kPanelImage.width, kPanelImage.height()},
        {kKnobImage.id, kKnobImage.width, kKnobImage.height()},
        {kSwitchImage.id, kSwitchImage.width, kSwitchImage.height()},
        {kButtonImage.id, kButtonImage.width, kButtonImage.height()},
        {kPanelImage.id - 1, 0, 0},  // no such resource
        {kButtonImage.id + 1, 0, 0},
        {0, 0, 0},
        {-kPanelImage.id, 0, 0},
    };
    for (const auto& c : cases) {
        CBitmap* bitmap = new CBitmap(c.id);
        EXPECT_EQ(bitmap->getWidth(), c.width) << c.id;
        EXPECT_EQ(bitmap->getHeight(), c.height) << c.id;
        EXPECT_EQ(bitmap->isLoaded(), c.width > 0) << c.id;
        EXPECT_EQ(bitmap->getPixels() != nullptr, c.width > 0) << c.id;
        bitmap->forget();
    }
}

TEST(BitmapTest, ResourcesHoldWhatWindowsWouldHandOut) {
    // PNG resources are the files as they are; the bitmap resource is the file without its
    // 14-byte BITMAPFILEHEADER, starting at the 40-byte BITMAPINFOHEADER.
    const struct {
        long id;
        ResourceType type;
        const char* file;
        size_t skip;
    } cases[] = {
        {layout::kPanelImage.id, ResourceType::Bitmap, "panel.bmp", 14},
        {layout::kKnobImage.id, ResourceType::Png, "knob.png", 0},
        {layout::kSwitchImage.id, ResourceType::Png, "switch.png", 0},
        {layout::kButtonImage.id, ResourceType::Png, "button.png", 0},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> file = committedFile(c.file);
        ASSERT_GT(file.size(), c.skip) << c.file;
        const ResourceBytes bytes = findResource(c.id, c.type);
        ASSERT_FALSE(bytes.empty()) << c.id;
        EXPECT_EQ(std::vector<unsigned char>(bytes.data, bytes.data + bytes.size),
                  std::vector<unsigned char>(file.begin() + c.skip, file.end()))
            << c.file;
        // Under the other type the id has nothing.
        const ResourceType other =
            c.type == ResourceType::Png ? ResourceType::Bitmap : ResourceType::Png;
        EXPECT_TRUE(findResource(c.id, other).empty()) << c.id;
    }
    EXPECT_EQ(findResource(layout::kPanelImage.id, ResourceType::Bitmap).data[0], 40);  // biSize
    EXPECT_TRUE(findResource(layout::kPanelImage.id - 1, ResourceType::Png).empty());
    EXPECT_TRUE(findResource(layout::kPanelImage.id - 1, ResourceType::Bitmap).empty());
}

TEST(BitmapTest, TheLastForgetFreesTheImage) {
    const int before = CBitmap::getLiveCount();
    CBitmap* knob = new CBitmap(layout::kKnobImage.id);
    CBitmap* missing = new CBitmap(999);
    EXPECT_EQ(CBitmap::getLiveCount(), before + 2);

    // Three holders, as with an editor and two controls sharing one strip.
    knob->remember();
    knob->remember();
    knob->forget();
    knob->forget();
    EXPECT_EQ(CBitmap::getLiveCount(), before + 2);
    EXPECT_EQ(knob->getHeight(), layout::kKnobImage.height());  // still held by its creator
    knob->forget();
    EXPECT_EQ(CBitmap::getLiveCount(), before + 1);

    // An empty image is an object like any other and is freed the same way.
    missing->remember();
    missing->forget();
    EXPECT_EQ(CBitmap::getLiveCount(), before + 1);
    missing->forget();
    EXPECT_EQ(CBitmap::getLiveCount(), before);
}
