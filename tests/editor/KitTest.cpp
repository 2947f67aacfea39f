// The GUI kit on its own, with controls of the tests' making: drawing into the offscreen image,
// the frame's redraw of changed controls, and the controls' gestures as a listener and a host
// see them.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <functional>
#include <vector>

#include "AEffGUIEditor.h"
#include "CAnimKnob.h"
#include "CBitmap.h"
#include "CControl.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "COnOffButton.h"
#include "CVerticalSwitch.h"
#include "InProcessHost.h"
#include "Input.h"
#include "audioeffect.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb at(const CDrawContext& image, long x, long y) {
    const unsigned char* p = image.pixelAt(x, y);
    EXPECT_EQ(p[3], 255) << "the offscreen image is opaque";
    return {p[0], p[1], p[2]};
}

// A standard bitmap resource: BITMAPINFOHEADER, then 24-bit rows bottom-up, padded to 4 bytes.
CBitmap* dib(long width, long height, const std::vector<Rgb>& topDown) {
    std::vector<unsigned char> bytes(40, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    bytes[12] = 1;   // planes
    bytes[14] = 24;  // bits per pixel
    const long stride = (width * 3 + 3) / 4 * 4;
    for (long y = height - 1; y >= 0; --y) {
        for (long x = 0; x < width; ++x) {
            const Rgb& c = topDown[y * width + x];
            bytes.insert(bytes.end(), {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r)});
        }
        bytes.insert(bytes.end(), stride - width * 3, 0);
    }
    return new CBitmap(ResourceType::Bitmap, bytes.data(), bytes.size());
}

CBitmap* png(long width, long height, const std::vector<unsigned char>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<unsigned char> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
    return new CBitmap(ResourceType::Png, bytes.data(), size);
}

// A solid image of frames stacked top to bottom, frame n in grey level 10 (n + 1).
CBitmap* strip(long width, long frameHeight, long frames) {
    std::vector<Rgb> pixels;
    for (long n = 0; n < frames; ++n)
        for (long i = 0; i < width * frameHeight; ++i)
            pixels.push_back({int(10 * (n + 1)), int(10 * (n + 1)), int(10 * (n + 1))});
    return dib(width, frameHeight * frames, pixels);
}

// Records what the controls tell it; takes modifier clicks when told to.
struct Listener : CControlListener {
    void valueChanged(CDrawContext* context, CControl* control) override {
        changes.push_back(control->getValue());
        if (onChange) onChange(control);
    }
    long controlModifierClicked(CDrawContext*, CControl*, long buttons) override {
        asked.push_back(buttons);
        return takeModifierClicks;
    }
    std::vector<float> changes;
    std::vector<long> asked;
    long takeModifierClicks = 0;
    std::function<void(CControl*)> onChange;
};

// A frame whose editor belongs to a bare effect, so that begin and end of edits reach a host.
struct Rig {
    Rig() : editor(new AEffGUIEditor(&effect)), frame(CRect(0, 0, 100, 60), nullptr, editor) {
        host.attach(effect.getAeffect());
    }
    // The begin of each edit as tag + 1, its end as -(tag + 1).
    std::vector<int> edits() const {
        std::vector<int> list;
        for (const vsthost::HostMessage& m : host.log.messages()) {
            if (m.opcode == audioMasterBeginEdit) list.push_back(m.index + 1);
            if (m.opcode == audioMasterEndEdit) list.push_back(-(m.index + 1));
        }
        return list;
    }
    vsthost::InProcessHost host;
    AudioEffect effect{vsthost::InProcessHost::callback, 1, 1};
    AEffGUIEditor* editor;  // the effect's, deleted with it
    CFrame frame;
    Listener listener;
};

}  // namespace

TEST(DrawContextTest, CopiesBlendsAndKeysWithinTheClipAndTheImages) {
    CDrawContext image(4, 2);
    EXPECT_EQ(at(image, 3, 1), (Rgb{0, 0, 0}));

    CBitmap* opaque = dib(2, 2, {{255, 0, 255}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    opaque->draw(&image, CRect(0, 0, 2, 2), CPoint(0, 0));
    EXPECT_EQ(at(image, 0, 0), (Rgb{255, 0, 255}));
    EXPECT_EQ(at(image, 1, 1), (Rgb{7, 8, 9}));

    // The colour key leaves the image as it was; other pixels are copied.
    CDrawContext keyed(4, 2);
    opaque->drawTransparent(&keyed, CRect(0, 0, 2, 2), CPoint(0, 0));
    EXPECT_EQ(at(keyed, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(keyed, 1, 0), (Rgb{1, 2, 3}));

    // The source offset picks the part; what lies outside the source draws nothing.
    opaque->draw(&image, CRect(2, 0, 4, 2), CPoint(1, 1));
    EXPECT_EQ(at(image, 2, 0), (Rgb{7, 8, 9}));
    EXPECT_EQ(at(image, 3, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(image, 2, 1), (Rgb{0, 0, 0}));

    // PNG pixels blend by their alpha, rounded; the transparent variant blends the same way.
    CBitmap* alpha = png(2, 1, {200, 100, 50, 128, 9, 9, 9, 0});
    EXPECT_TRUE(alpha->isBlended());
    EXPECT_FALSE(opaque->isBlended());
    CDrawContext over(2, 1);
    alpha->draw(&over, CRect(0, 0, 2, 1), CPoint(0, 0));
    EXPECT_EQ(at(over, 0, 0), (Rgb{100, 50, 25}));  // 200 x 128 / 255 = 100.4
    EXPECT_EQ(at(over, 1, 0), (Rgb{0, 0, 0}));
    CBitmap* under = dib(2, 1, {{7, 8, 9}, {7, 8, 9}});
    under->draw(&over, CRect(0, 0, 2, 1), CPoint(0, 0));
    alpha->drawTransparent(&over, CRect(0, 0, 2, 1), CPoint(0, 0));
    EXPECT_EQ(at(over, 0, 0), (Rgb{104, 54, 30}));  // (200 x 128 + 7 x 127) / 255 = 103.9
    EXPECT_EQ(at(over, 1, 0), (Rgb{7, 8, 9}));

    // Nothing outside the clip changes.
    CDrawContext clipped(4, 2);
    clipped.setClipRect(CRect(1, 1, 10, 10));
    EXPECT_EQ(clipped.getClipRect(), CRect(1, 1, 4, 2));
    opaque->draw(&clipped, CRect(0, 0, 2, 2), CPoint(0, 0));
    EXPECT_EQ(at(clipped, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(clipped, 1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(clipped, 1, 1), (Rgb{7, 8, 9}));
    for (CBitmap* b : {opaque, alpha, under}) b->forget();
}

TEST(FrameTest, RedrawsOnlyChangedControlsWithEverythingThatMeetsThem) {
    Rig rig;
    CBitmap* background = dib(100, 60, std::vector<Rgb>(6000, {200, 0, 0}));
    CBitmap* frames = strip(10, 10, 3);
    rig.frame.setBackground(background);
    background->forget();  // the frame holds its own reference
    // a and b overlap in x 15..19; c stands apart.
    auto* a = new CVerticalSwitch(CRect(10, 10, 20, 20), &rig.listener, 1, 3, 10, 3, frames, {});
    auto* b = new CVerticalSwitch(CRect(15, 10, 25, 20), &rig.listener, 2, 3, 10, 3, frames, {});
    auto* c = new CVerticalSwitch(CRect(50, 10, 60, 20), &rig.listener, 3, 3, 10, 3, frames, {});
    for (CControl* v : {a, b, c}) rig.frame.addView(v);
    frames->forget();

    rig.frame.idle();  // the first idle draws everything
    const CDrawContext& image = rig.frame.getOffscreen();
    EXPECT_EQ(at(image, 5, 5), (Rgb{200, 0, 0}));
    EXPECT_EQ(at(image, 12, 12), (Rgb{10, 10, 10}));
    EXPECT_EQ(at(image, 17, 12), (Rgb{10, 10, 10}));
    const int drawnA = a->getDrawCount(), drawnB = b->getDrawCount(), drawnC = c->getDrawCount();

    a->setValue(1.0f);  // only stored
    EXPECT_EQ(at(image, 12, 12), (Rgb{10, 10, 10}));
    rig.frame.idle();
    EXPECT_EQ(a->getDrawCount(), drawnA + 1);
    EXPECT_EQ(b->getDrawCount(), drawnB + 1);  // drawn into a's rectangle, over a
    EXPECT_EQ(c->getDrawCount(), drawnC);
    EXPECT_EQ(at(image, 12, 12), (Rgb{30, 30, 30}));
    EXPECT_EQ(at(image, 17, 12), (Rgb{10, 10, 10}));  // b is on top where they overlap
    EXPECT_EQ(at(image, 22, 12), (Rgb{10, 10, 10}));

    rig.frame.idle();
    EXPECT_EQ(a->getDrawCount(), drawnA + 1);
}

TEST(FrameTest, DeletingTheFrameDeletesItsControlsAndDropsTheImages) {
    const int before = CBitmap::getLiveCount();
    {
        Rig rig;
        CBitmap* frames = strip(10, 10, 3);
        CBitmap* first = strip(100, 60, 1);
        CBitmap* second = strip(100, 60, 1);
        rig.frame.setBackground(first);
        rig.frame.setBackground(second);
        first->forget();  // the frame let go of it already
        second->forget();
        EXPECT_EQ(CBitmap::getLiveCount(), before + 2);
        for (int i = 0; i < 3; ++i)
            rig.frame.addView(
                new CAnimKnob(CRect(0, 0, 10, 10), &rig.listener, i, 3, 10, frames, {}));
        frames->forget();
        EXPECT_EQ(CBitmap::getLiveCount(), before + 2);  // held by the knobs
    }
    EXPECT_EQ(CBitmap::getLiveCount(), before);
}

TEST(ControlTest, AListenerThatTakesAModifierClickStopsTheControl) {
    Rig rig;
    CBitmap* frames = strip(10, 10, 3);
    auto* knob = new CAnimKnob(CRect(0, 0, 10, 10), &rig.listener, 1, 3, 10, frames, {});
    auto* sw = new CVerticalSwitch(CRect(20, 0, 30, 30), &rig.listener, 2, 3, 10, 3, frames, {});
    auto* button = new COnOffButton(CRect(40, 0, 50, 10), &rig.listener, 3, frames);
    for (CControl* v :
         {static_cast<CControl*>(knob), static_cast<CControl*>(sw), static_cast<CControl*>(button)})
        rig.frame.addView(v);
    frames->forget();
    knob->setValue(0.2f);

    rig.listener.takeModifierClicks = 1;
    for (long modifier : {long(kShift), long(kControl), long(kAlt), long(kApple)}) {
        for (CPoint p : {CPoint(5, 5), CPoint(25, 25), CPoint(45, 5)}) {
            rig.frame.onMouseDown(p, kLButton | modifier);
            rig.frame.onMouseMoved(CPoint(p.x, 0), kLButton | modifier);
            rig.frame.onMouseUp(CPoint(p.x, 0), modifier);
        }
    }
    EXPECT_EQ(rig.listener.asked.size(), 12u);
    EXPECT_EQ(rig.listener.asked[0], kLButton | kShift);
    EXPECT_TRUE(rig.listener.changes.empty());
    EXPECT_TRUE(rig.edits().empty());
    EXPECT_EQ(knob->getValue(), 0.2f);
    EXPECT_EQ(sw->getValue(), 0.0f);
    EXPECT_EQ(button->getValue(), 0.0f);

    // Left alone, the control goes on; without modifiers the listener is not asked.
    rig.listener.takeModifierClicks = 0;
    rig.frame.onMouseDown(CPoint(25, 25), kLButton | kShift);
    rig.frame.onMouseUp(CPoint(25, 25), kShift);
    EXPECT_EQ(sw->getValue(), 1.0f);
    rig.frame.onMouseDown(CPoint(45, 5), kLButton);
    rig.frame.onMouseUp(CPoint(45, 5), 0);
    EXPECT_EQ(rig.listener.asked.size(), 13u);
    EXPECT_EQ(rig.listener.changes, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(rig.edits(), (std::vector<int>{3, -3, 4, -4}));
}

TEST(ControlTest, AButtonShowsItsNewStateBeforeOrAfterTheListenerHearsOfIt) {
    for (long style : {long(kPreListenerUpdate), long(kPostListenerUpdate)}) {
        Rig rig;
        CBitmap* halves = strip(10, 10, 2);
        auto* button = new COnOffButton(CRect(0, 0, 10, 10), &rig.listener, 0, halves, style);
        rig.frame.addView(button);
        halves->forget();
        rig.frame.idle();
        Rgb seen{};
        rig.listener.onChange = [&](CControl*) { seen = at(rig.frame.getOffscreen(), 5, 5); };
        rig.frame.onMouseDown(CPoint(5, 5), kLButton);
        rig.frame.onMouseUp(CPoint(5, 5), 0);
        EXPECT_EQ(seen, style == kPreListenerUpdate ? (Rgb{20, 20, 20}) : (Rgb{10, 10, 10}))
            << style;
        EXPECT_EQ(at(rig.frame.getOffscreen(), 5, 5), (Rgb{20, 20, 20})) << style;
    }
}

TEST(ControlTest, TheControlAButtonWentDownOnKeepsTheDragWhereverThePointerGoes) {
    Rig rig;
    rig.editor->setKnobMode(kLinearMode);
    CBitmap* frames = strip(10, 10, 3);
    auto* knob = new CAnimKnob(CRect(0, 20, 10, 30), &rig.listener, 1, 3, 10, frames, {});
    auto* other = new CAnimKnob(CRect(0, 0, 10, 10), &rig.listener, 2, 3, 10, frames, {});
    rig.frame.addView(knob);
    rig.frame.addView(other);
    frames->forget();
    rig.frame.onMouseDown(CPoint(5, 25), kLButton);
    rig.frame.onMouseMoved(CPoint(5, 5), kLButton);   // over the other knob: 20 up
    rig.frame.onMouseMoved(CPoint(95, 5), kLButton);  // and off it, 90 right
    rig.frame.onMouseDown(CPoint(5, 5), kRButton);    // another button meanwhile
    rig.frame.onMouseUp(CPoint(95, 5), 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.0f + 110 / 200.0f);
    EXPECT_EQ(other->getValue(), 0.0f);
    EXPECT_EQ(rig.edits(), (std::vector<int>{2, -2}));

    // A release that never came ends the drag at the next press.
    rig.frame.onMouseDown(CPoint(5, 25), kLButton);
    rig.frame.onMouseDown(CPoint(5, 5), kLButton);
    rig.frame.onMouseUp(CPoint(5, 5), 0);
    EXPECT_EQ(rig.edits(), (std::vector<int>{2, -2, 2, -2, 3, -3}));
}

TEST(ControlTest, OutsideTheLinearModeAKnobFollowsThePointersAngle) {
    Rig rig;
    CBitmap* frames = strip(21, 21, 3);
    auto* knob = new CAnimKnob(CRect(0, 0, 21, 21), &rig.listener, 1, 3, 21, frames, {});
    rig.frame.addView(knob);
    frames->forget();
    const struct {
        long mode;
        float expected;
    } cases[] = {{kCircularMode, 0.8f}, {1, 0.8f}, {kLinearMode, 0.05f}};
    for (const auto& c : cases) {
        rig.editor->setKnobMode(c.mode);
        knob->setValue(0.0f);
        rig.frame.onMouseDown(CPoint(10, 10), kLButton);   // the centre pixel
        rig.frame.onMouseMoved(CPoint(20, 10), kLButton);  // 90 degrees right; 10 pixels right
        rig.frame.onMouseUp(CPoint(20, 10), 0);
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-6) << c.mode;
    }
}
