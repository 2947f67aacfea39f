// The CLAP host's editor: the editor of a library we did not write embedded into an X11 window
// of our own display, its timers run from the caller's loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "ClapHost.h"
#include "LeaksNotJudged.h"
#include "VirtualDisplay.h"

// Xlib last: its macros (None, Status, Bool) would break the headers above.
#include <X11/Xlib.h>

namespace {

using claphost::HostCall;
using testing_support::LeaksNotJudged;

template <typename Condition>
bool turnUntil(claphost::Plugin& plugin, Condition done) {
    for (int i = 0; i < 500 && !done(); ++i) plugin.runOnce(10);
    return done();
}

TEST(ClapEditorTest, EmbedsTheEditorIntoAnX11WindowAndTakesItAwayOnDestroy) {
    std::unique_ptr<vsthost::VirtualDisplay> display;
    if (!getenv("DISPLAY")) {
        display = std::make_unique<vsthost::VirtualDisplay>();
        ASSERT_TRUE(display->ok()) << display->error();
    }
    XInitThreads();  // before any other Xlib call: the plug-in may use Xlib on its threads
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const Window parent = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(x, parent);
    XSync(x, False);
    auto children = [&] {
        XSync(x, False);
        Window root = 0, up = 0, *list = nullptr;
        unsigned count = 0;
        XQueryTree(x, parent, &root, &up, &list, &count);
        if (list) XFree(list);
        return int(count);
    };
    {
        const LeaksNotJudged theirs;
        std::string error;
        auto plugin = claphost::Plugin::load(THIRD_PARTY_CLAP_EQ, &error);
        ASSERT_NE(plugin, nullptr) << error;
        EXPECT_TRUE(plugin->guiSupported());
        EXPECT_FALSE(plugin->editorSize());  // no editor yet
        ASSERT_TRUE(plugin->openEditor(reinterpret_cast<void*>(parent), &error)) << error;
        EXPECT_TRUE(plugin->editorOpen());
        const auto size = plugin->editorSize();
        ASSERT_TRUE(size);
        EXPECT_GT(size->first, 0u);
        EXPECT_GT(size->second, 0u);
        EXPECT_TRUE(turnUntil(*plugin, [&] { return children() == 1; }));
        // Its idle runs on our loop: it registered a timer there, which the loop turns.
        const auto timers = plugin->calls(HostCall::registerTimer);
        ASSERT_FALSE(timers.empty());
        EXPECT_EQ(timers[0].thread, claphost::Thread::main);
        EXPECT_GE(plugin->timers(), 1u);
        EXPECT_TRUE(plugin->hideEditor());
        EXPECT_TRUE(plugin->showEditor());
        plugin->closeEditor();
        EXPECT_FALSE(plugin->editorOpen());
        EXPECT_TRUE(turnUntil(*plugin, [&] { return children() == 0; }));
        EXPECT_TRUE(plugin->calls(HostCall::ruleBroken).empty());
        ASSERT_TRUE(plugin->openEditor(reinterpret_cast<void*>(parent), &error))
            << error;  // again, then gone with it
    }
    EXPECT_TRUE([&] {
        for (int i = 0; i < 500 && children() != 0; ++i) usleep(10000);
        return children() == 0;
    }());
    XDestroyWindow(x, parent);
    XCloseDisplay(x);
}

}  // namespace
