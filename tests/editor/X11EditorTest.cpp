// The editor through the built plug-in in a real X server, as a Linux host embeds it: a child
// window of the host's window, the real pointer and keyboard (XTest) turning into automation and
// begin/end-edit messages, and the window's pixels equal to the editor's offscreen image.
#include <X11/keysym.h>  // key names only
#include <gmock/gmock.h>

#include "XHost.h"

using namespace editor_test;

namespace {

class X11EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << XServer::instance().error();
        plugin = testing_support::loadPlugin(state.path());
        ASSERT_NE(plugin, nullptr);
        parent = x.createParent(30, 20);
    }
    void TearDown() override {
        if (plugin) plugin->closeEditor();
    }

    // Opens the editor in the parent and waits until its window is up and drawn.
    XWindow openEditor(vsthost::Plugin& p, XWindow in) {
        EXPECT_TRUE(p.openEditor(XHost::handle(in)));
        XWindow child = 0;
        EXPECT_TRUE(idleUntil(p, [&] {
            const std::vector<XWindow> list = x.children(in);
            child = list.size() == 1 ? list[0] : 0;
            return child && x.viewable(child);
        })) << "no editor window appeared";
        return child;
    }

    // The same effect in-process, given the same changes in the same order: what the window
    // must show.
    Picture expectedAfter(const std::vector<Message>& changes, int32_t program = 0) {
        Effect fx;
        fx.effect().setProgram(program);
        fx.open();
        fx.idle();
        for (const Message& m : changes)
            if (m.opcode == audioMasterAutomate) fx.effect().setParameter(m.index, m.value);
        fx.idle();
        return fx.picture();
    }

    // Waits until the window shows the picture; the difference if it never does.
    std::string windowShows(vsthost::Plugin& p, XWindow child, const Picture& expected) {
        std::string diff;
        idleUntil(p, [&] { return (diff = difference(x.grab(child), expected)).empty(); });
        return diff;
    }

    std::vector<Message> messages() { return fromHost(plugin->messages()); }
    // Waits until the last message is the end of an edit of tag.
    bool gestureEnds(int32_t tag) {
        return idleUntil(*plugin, [&] {
            const std::vector<Message> m = messages();
            return !m.empty() && m.back() == end(tag);
        });
    }
    void start(int32_t index, float value) {
        plugin->setParameter(index, value);
        plugin->idleEditor();
        plugin->clearMessages();
    }

    XHost x;
    testing_support::TempDir state;
    std::unique_ptr<vsthost::Plugin> plugin;
    XWindow parent = 0;
};

}  // namespace

TEST_F(X11EditorTest, TheEditorIsAChildWindowOfThePanelSizeThatGoesWithClose) {
    EXPECT_TRUE(x.children(parent).empty());
    for (int round = 0; round < 3; ++round) {
        const XWindow child = openEditor(*plugin, parent);
        ASSERT_NE(child, 0u);
        EXPECT_EQ(x.geometry(child), panelRect());
        plugin->closeEditor();
        EXPECT_TRUE(x.children(parent).empty()) << round;
    }
    // Opened twice without a close, it leaves one window, and none after the close.
    plugin->openEditor(XHost::handle(parent));
    plugin->openEditor(XHost::handle(parent));
    EXPECT_EQ(x.children(parent).size(), 1u);
    plugin->closeEditor();
    EXPECT_TRUE(x.children(parent).empty());
}

TEST_F(X11EditorTest, AHostThatDestroysItsWindowBeforeClosingTheEditorKeepsRunning) {
    for (bool idleBetween : {false, true}) {
        const XWindow doomed = x.createParent(600, 20);
        ASSERT_NE(openEditor(*plugin, doomed), 0u);
        x.destroy(doomed);  // with the editor's window inside it
        if (idleBetween) plugin->idleEditor();
        plugin->setParameter(kFreq, idleBetween ? 0.2f : 0.8f);
        plugin->idleEditor();
        plugin->closeEditor();
    }
    // Still alive, and the editor opens as before.
    const XWindow child = openEditor(*plugin, parent);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(windowShows(*plugin, child, expectedAfter({automate(kFreq, 0.2f)})), "");
}

TEST_F(X11EditorTest, TheWindowShowsExactlyWhatTheEditorDrawsOffscreen) {
    plugin->setProgram(5);
    const XWindow child = openEditor(*plugin, parent);
    ASSERT_NE(child, 0u);
    ASSERT_EQ(x.depth(child), 24);
    EXPECT_EQ(windowShows(*plugin, child, expectedAfter({}, 5)), "");

    // Changes from the host show at the next idles, and a window covered and shown again is
    // repainted.
    const std::vector<Message> changes{automate(kFreq, 0.9f), automate(kFilterType, 1.0f),
                                       automate(kScrambleDry, 1.0f), automate(kBeat, 0.7f)};
    for (const Message& m : changes) plugin->setParameter(m.index, m.value);
    const Picture expected = expectedAfter(changes, 5);
    EXPECT_EQ(windowShows(*plugin, child, expected), "");
    x.hideAndShow(parent);
    EXPECT_EQ(windowShows(*plugin, child, expected), "");
}

TEST_F(X11EditorTest, InAParentWithAlphaTheEditorIsOpaque) {
    const XWindow argb = x.createArgbParent(600, 20);
    ASSERT_NE(argb, 0u) << "the server has no 32-bit visual";
    const XWindow child = openEditor(*plugin, argb);
    ASSERT_NE(child, 0u);
    ASSERT_EQ(x.depth(child), 32);  // the parent's visual
    EXPECT_EQ(windowShows(*plugin, child, expectedAfter({})), "");
    const auto [any, all] = x.otherBits(child);
    EXPECT_EQ(any, 0xFF000000ul);
    EXPECT_EQ(all, 0xFF000000ul);
}

TEST_F(X11EditorTest, TheRealPointerDragsAKnobTurnsAnotherClicksASwitchAndAButton) {
    const XWindow child = openEditor(*plugin, parent);
    ASSERT_NE(child, 0u);
    std::vector<Message> all;

    // Drag the Mix knob 40 pixels up.
    start(kMix, 0.3f);
    const CPoint mix = centreOf(rectOf(kMix));
    x.moveTo(child, mix);
    x.button(1, true);
    x.moveTo(child, CPoint(mix.x, mix.y - 40));
    x.button(1, false);
    ASSERT_TRUE(gestureEnds(kMix));
    EXPECT_THAT(messages(), ::testing::ElementsAre(begin(kMix), automate(kMix, 0.5f), end(kMix)));
    all.push_back(automate(kMix, 0.3f));
    for (const Message& m : messages()) all.push_back(m);

    // Two wheel steps up on the Q knob, one with Shift.
    start(kQ, 0.2f);
    all.push_back(automate(kQ, 0.2f));
    x.moveTo(child, centreOf(rectOf(kQ)));
    x.button(4, true);
    x.button(4, false);
    x.key(XK_Shift_L, true);
    x.button(4, true);
    x.button(4, false);
    x.key(XK_Shift_L, false);
    ASSERT_TRUE(idleUntil(*plugin, [&] { return messages().size() == 6; }));
    const std::vector<Message> wheel = messages();
    EXPECT_EQ(wheel[0], begin(kQ));
    EXPECT_NEAR(wheel[1].value, 0.3f, 1e-6);
    EXPECT_EQ(wheel[2], end(kQ));
    EXPECT_EQ(wheel[3], begin(kQ));
    EXPECT_NEAR(wheel[4].value, 0.31f, 1e-6);
    EXPECT_EQ(wheel[5], end(kQ));
    for (const Message& m : wheel) all.push_back(m);

    // The bottom third of the filter-type switch, then the Reverse Env button.
    start(kFilterType, 0.0f);
    all.push_back(automate(kFilterType, 0.0f));
    const CRect& type = rectOf(kFilterType);
    x.click(child, CPoint(type.left + 12, type.top + 60));
    ASSERT_TRUE(gestureEnds(kFilterType));
    EXPECT_THAT(messages(), ::testing::ElementsAre(begin(kFilterType), automate(kFilterType, 1.0f),
                                                   end(kFilterType)));
    for (const Message& m : messages()) all.push_back(m);
    plugin->clearMessages();
    x.click(child, centreOf(rectOf(kReverseEnv)));
    ASSERT_TRUE(gestureEnds(kReverseEnv));
    EXPECT_THAT(messages(), ::testing::ElementsAre(begin(kReverseEnv), automate(kReverseEnv, 1.0f),
                                                   end(kReverseEnv)));
    for (const Message& m : messages()) all.push_back(m);

    EXPECT_EQ(plugin->getParameter(kMix), 0.5f);
    EXPECT_EQ(plugin->getParameter(kFilterType), 1.0f);
    EXPECT_EQ(plugin->getParameter(kReverseEnv), 1.0f);
    EXPECT_EQ(windowShows(*plugin, child, expectedAfter(all)), "");
}

TEST_F(X11EditorTest, ArrowKeysStepTheKnobClickedLast) {
    const XWindow child = openEditor(*plugin, parent);
    ASSERT_NE(child, 0u);
    start(kLfoEffect, 0.5f);
    x.click(child, centreOf(rectOf(kLfoEffect)));
    ASSERT_TRUE(gestureEnds(kLfoEffect));
    plugin->clearMessages();
    const struct {
        unsigned long keysym;
        bool shift;
        float to;
    } cases[] = {{XK_Up, false, 0.6f},
                 {XK_Right, false, 0.7f},
                 {XK_Down, true, 0.69f},
                 {XK_Left, false, 0.59f}};
    for (const auto& c : cases) {
        if (c.shift) x.key(XK_Shift_L, true);
        x.key(c.keysym, true);
        x.key(c.keysym, false);
        if (c.shift) x.key(XK_Shift_L, false);
        ASSERT_TRUE(gestureEnds(kLfoEffect));
        const std::vector<Message> m = messages();
        ASSERT_EQ(m.size(), 3u);
        EXPECT_EQ(m[0], begin(kLfoEffect));
        EXPECT_NEAR(m[1].value, c.to, 1e-5) << c.keysym;
        plugin->clearMessages();
    }
}

TEST_F(X11EditorTest, TwoInstancesInTwoWindowsWorkIndependently) {
    testing_support::TempDir otherState;
    auto other = testing_support::loadPlugin(otherState.path());
    ASSERT_NE(other, nullptr);
    const XWindow otherParent = x.createParent(600, 20);  // beside the first, not over it
    const XWindow a = openEditor(*plugin, parent);
    const XWindow b = openEditor(*other, otherParent);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);

    plugin->setParameter(kOutputVolume, 0.1f);
    other->setParameter(kOutputVolume, 0.9f);
    other->setParameter(kModSource, 1.0f);
    EXPECT_EQ(windowShows(*plugin, a, expectedAfter({automate(kOutputVolume, 0.1f)})), "");
    EXPECT_EQ(
        windowShows(*other, b,
                    expectedAfter({automate(kOutputVolume, 0.9f), automate(kModSource, 1.0f)})),
        "");

    // A click in one window reaches only that editor's effect and host.
    plugin->clearMessages();
    other->clearMessages();
    x.click(b, centreOf(rectOf(kSync)));
    ASSERT_TRUE(idleUntil({plugin.get(), other.get()},
                          [&] { return fromHost(other->messages()).size() == 3; }));
    EXPECT_THAT(fromHost(other->messages()),
                ::testing::ElementsAre(begin(kSync), automate(kSync, 1.0f), end(kSync)));
    EXPECT_TRUE(plugin->messages().empty());
    EXPECT_EQ(plugin->getParameter(kSync), 0.0f);
    EXPECT_EQ(other->getParameter(kSync), 1.0f);
    other->closeEditor();
    EXPECT_TRUE(x.children(otherParent).empty());
    EXPECT_EQ(x.children(parent).size(), 1u);
}
