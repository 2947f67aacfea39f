// The panel in-process, where the kit's count of the images alive can be read: opened and closed
// twenty times in a real window, it leaves no image behind.
#include <gtest/gtest.h>

#include "CBitmap.h"
#include "MyVstMain.h"
#include "Panel.h"
#include "VirtualDisplay.h"

// After the test framework: Xlib's macros would clash with its names.
#include <X11/Xlib.h>

namespace {

void ignoreWrite(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

}  // namespace

TEST(PanelInProcess, TwentyOpenAndCloseCyclesLeaveNoImage) {
    const vsthost::VirtualDisplay server;
    ASSERT_TRUE(server.ok()) << server.error();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, 400,
                                              0, 0, WhitePixel(display, 0));
    XMapWindow(display, parent);
    XSync(display, False);

    lv2ui::Host host;
    host.write = &ignoreWrite;
    ASSERT_EQ(CBitmap::getLiveCount(), 0);
    for (int cycle = 0; cycle < 20; ++cycle) {
        auto panel = lv2ui::Panel::create(&main_plugin, parent, host);
        ASSERT_NE(panel, nullptr) << cycle;
        panel->portEvent(lv2ports::portOf(kFreq), cycle / 20.0f);
        panel->idle();
        EXPECT_GT(CBitmap::getLiveCount(), 0) << "the open editor holds its images";
        panel.reset();
        ASSERT_EQ(CBitmap::getLiveCount(), 0) << cycle;
    }
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
