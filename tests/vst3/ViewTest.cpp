// The editor's view through the built module, in windows of the tests' own X server: its size,
// which is the only one it takes; the panel inside the host's window, driven by the host's run
// loop alone (a timer and a handler of its X connection), showing the host's values; the real
// pointer's gestures as the component handler's begin, perform and end; and nothing left behind.
#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <thread>

#include "EditorSupport.h"
#include "Identity.h"
#include "ParameterTable.h"
#include "Vst3Fixture.h"
#include "XHost.h"

namespace vst3test {
namespace {

using editor_test::Picture;
using editor_test::XServer;
using editor_test::XWindow;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// What the panel must show: the editor of an effect made in-process, drawn offscreen after the
// same settings in the same order (the open view is given the host's values after it opened).
Picture panelAfter(const std::vector<std::pair<int32_t, float>>& settings) {
    editor_test::Effect fx;
    fx.open();
    // The panel opens on the effect's initial values before the settings arrive, and idles again
    // so that they are drawn before the picture is taken.
    fx.idle();
    for (auto [index, value] : settings) fx.effect().setParameter(index, value);
    fx.idle();
    return fx.picture();
}

// Each test starts with a view that has its frame but is not attached, so the test chooses what
// the host has set before the panel opens.
class ViewTest : public Vst3Test {
protected:
    void SetUp() override {
        Vst3Test::SetUp();
        ASSERT_TRUE(x.ok()) << XServer::instance().error();
        parent = x.createParent(40, 30);
        view = plugin->controller->createView(ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        // The frame must be there before attached is called, since the view gets its run loop
        // through it and stays closed without one.
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
    }
    void TearDown() override {
        if (view) {
            // Closes a view that a failed test left open. On a closed one it returns kResultFalse,
            // which is why the result is not checked. The release must then be the last: a count
            // above 0 means that someone still holds the view.
            view->removed();
            view->setFrame(nullptr);
            EXPECT_EQ(view->release(), 0u);
        }
        Vst3Test::TearDown();
    }

    // Turns the host's run loop until condition holds, for up to a few seconds: the X server
    // delivers events and draws asynchronously.
    bool turnUntil(const std::function<bool()>& condition) {
        // The loop is turned at least once, and the condition is tried before the clock is read,
        // so one that comes true in the last turn still counts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            frame.turn();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The editor's window inside the view's, once it is up; 0 if it never is.
    XWindow editorWindow() {
        XWindow editor = 0;
        turnUntil([&] {
            const std::vector<XWindow> ours = x.children(parent);
            if (ours.size() != 1) return false;
            const std::vector<XWindow> inside = x.children(ours[0]);
            // Set anew at each try, so an editor seen earlier but no longer viewable does not
            // linger. Both levels must hold exactly one window; a stray second one makes the
            // search run out and return 0.
            editor = inside.size() == 1 && x.viewable(inside[0]) ? inside[0] : 0;
            return editor != 0;
        });
        return editor;
    }
    // Returns the last difference seen, or an empty string once the picture matches, so that a
    // failing test prints what was still wrong when time ran out.
    std::string shows(XWindow editor, const Picture& expected) {
        std::string diff;
        turnUntil(
            [&] { return (diff = editor_test::difference(x.grab(editor), expected)).empty(); });
        return diff;
    }
    bool callsEndWith(const std::string& last) {
        // The last call is read only when there is one, as back() on an empty vector is undefined.
        return turnUntil(
            [&] { return !plugin->handler.calls.empty() && plugin->handler.calls.back() == last; });
    }
    static std::string id(int32_t index) { return std::to_string(index); }

    editor_test::XHost x;
    XWindow parent = 0;
    Frame frame;
    // Stays null if SetUp fails before the view is made, which TearDown checks.
    IPlugView* view = nullptr;
};

TEST_F(ViewTest, ThePanelsSizeIsTheOnlyOne) {
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_EQ(size.right, 422);
    EXPECT_EQ(size.bottom, 318);
    EXPECT_EQ(view->canResize(), kResultFalse);
    // The first is 522 - 100 = 422 wide and 368 - 50 = 318 high: the right size away from the
    // origin, which must be taken. The others are each wrong in one direction only.
    ViewRect same{100, 50, 522, 368}, wider{0, 0, 500, 318}, lower{0, 0, 422, 400};
    EXPECT_EQ(view->onSize(&same), kResultTrue);
    EXPECT_EQ(view->onSize(&wider), kResultFalse);
    EXPECT_EQ(view->onSize(&lower), kResultFalse);
    // Unlike onSize, this accepts the wrong size and corrects the rectangle in place.
    ASSERT_EQ(view->checkSizeConstraint(&wider), kResultTrue);
    EXPECT_EQ(wider.right - wider.left, 422);
    EXPECT_EQ(wider.bottom - wider.top, 318);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(plugin->controller->createView("another view"), nullptr);
    EXPECT_EQ(frame.resizes, 0) << "the view never asks to be resized";
}

TEST_F(ViewTest, ThePanelOpensInsideTheHostsWindowOnTheHostsRunLoopAndGoesWithIt) {
    // Set while the view is closed, so the panel must fetch these values when it opens.
    ASSERT_EQ(plugin->controller->setParamNormalized(kFreq, 0.7), kResultOk);
    ASSERT_EQ(plugin->controller->setParamNormalized(kFilterType, 1.0), kResultOk);
    ASSERT_EQ(view->attached(editor_test::XHost::handle(parent), kPlatformTypeX11EmbedWindowID),
              kResultOk);
    ASSERT_EQ(frame.timers.size(), 1u);
    EXPECT_LE(frame.timers[0].second, 50u) << "often enough to follow a drag";
    ASSERT_EQ(frame.handlers.size(), 1u) << "the editor's X connection";
    EXPECT_GE(frame.handlers[0].second, 0);
    // The refused call must also leave the open panel alone: the parent is checked below to hold
    // still just one window.
    EXPECT_EQ(view->attached(editor_test::XHost::handle(parent), kPlatformTypeX11EmbedWindowID),
              kResultFalse)
        << "attached already";

    const std::vector<XWindow> ours = x.children(parent);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(x.geometry(ours[0]), editor_test::panelRect());
    const XWindow editor = editorWindow();
    ASSERT_NE(editor, 0u) << "no editor window appeared";
    EXPECT_EQ(shows(editor, panelAfter({{kFreq, 0.7f}, {kFilterType, 1.0f}})), "");

    // The host's values while it is open.
    ASSERT_EQ(plugin->controller->setParamNormalized(kMix, 0.2), kResultOk);
    EXPECT_EQ(shows(editor, panelAfter({{kFreq, 0.7f}, {kFilterType, 1.0f}, {kMix, 0.2f}})), "");
    ASSERT_EQ(plugin->controller->setParamNormalized(identity::kVst3ProgramChangeId, 9 / 15.0),
              kResultOk);
    // Only a source of values, never opened. They are passed to panelAfter as single settings in
    // index order, because the open view receives the program as values, too.
    editor_test::Effect program9;
    program9.effect().setProgram(9);
    std::vector<std::pair<int32_t, float>> values;
    for (int32_t i = 0; i < kNumParams; ++i)
        if (kParameters[i].symbol && kParameters[i].kind == ParameterKind::user)
            values.emplace_back(i, program9.effect().getParameter(i));
    EXPECT_EQ(shows(editor, panelAfter(values)), "") << "the program's values";

    // The run loop is not turned between this call and the checks, so the timer, the handler and
    // the window must be gone when it returns.
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(frame.handlers.empty());
    EXPECT_TRUE(x.children(parent).empty());
    // The one call is the program change's own notice. Values that the host sets must not come
    // back to it as edits, or it would record its own automation.
    EXPECT_TRUE(plugin->handler.calls.size() == 1 && plugin->handler.calls[0] == "restart 4")
        << "the view edited nothing";
}

TEST_F(ViewTest, WithoutARunLoopOrAParentTheViewStaysClosed) {
    // Each attempt lacks one thing: the parent, then the right window type, then the run loop. The
    // run loop goes last, since without it the first two would be refused for that reason as well.
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(view->attached(editor_test::XHost::handle(parent), kPlatformTypeHWND), kResultFalse);
    frame.offersRunLoop = false;
    EXPECT_EQ(view->attached(editor_test::XHost::handle(parent), kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    EXPECT_TRUE(x.children(parent).empty());
    // There is nothing to close, as no attachment succeeded.
    EXPECT_EQ(view->removed(), kResultFalse);
}

TEST_F(ViewTest, ADragIsOneEditOfTheHostsBetweenItsBeginAndItsEnd) {
    ASSERT_EQ(plugin->controller->setParamNormalized(kFreq, 0.3), kResultOk);
    ASSERT_EQ(view->attached(editor_test::XHost::handle(parent), kPlatformTypeX11EmbedWindowID),
              kResultOk);
    const XWindow editor = editorWindow();
    ASSERT_NE(editor, 0u);
    // The drag starts from the value the panel holds, so the pointer waits until 0.3 is on the
    // screen.
    ASSERT_EQ(shows(editor, panelAfter({{kFreq, 0.3f}})), "");
    const CPoint from = editor_test::centreOf(editor_test::rectOf(kFreq));
    x.moveTo(editor, from);
    x.button(1, true);
    // Screen y grows downwards, so this moves up: 40 / 200 adds 0.2 to 0.3, the 0.5 expected
    // below.
    x.moveTo(editor, CPoint(from.x, from.y - 40));  // 40 of the 200 pixels of the knob's travel
    x.button(1, false);
    // Events arrive asynchronously; once the end is in, the whole list of calls can be compared.
    ASSERT_TRUE(callsEndWith("end " + id(kFreq)))
        << ::testing::PrintToString(plugin->handler.calls);
    EXPECT_THAT(plugin->handler.calls,
                ElementsAre("begin " + id(kFreq), "perform " + id(kFreq), "end " + id(kFreq)));
    ASSERT_EQ(plugin->handler.performed.size(), 1u);
    EXPECT_NEAR(plugin->handler.performed[0].second, 0.5, 1e-6);
    // Exact, unlike the check above: the controller must hold the very value it reported to the
    // host.
    EXPECT_EQ(plugin->controller->getParamNormalized(kFreq), plugin->handler.performed[0].second);
}

// Sync resets the LFO's multiple and rate, as the processor's effect does when it takes the edit:
// the host's values must hold that too.
TEST_F(ViewTest, AClickOnSyncEditsWhatItSetsOffAfterItself) {
    // Both start away from what Sync sets them to, 0 and 0.125, so that the reset shows.
    ASSERT_EQ(plugin->controller->setParamNormalized(kLfoRateMultiple, 1.0), kResultOk);
    ASSERT_EQ(plugin->controller->setParamNormalized(kLfoRate, 0.8), kResultOk);
    ASSERT_EQ(view->attached(editor_test::XHost::handle(parent), kPlatformTypeX11EmbedWindowID),
              kResultOk);
    const XWindow editor = editorWindow();
    ASSERT_NE(editor, 0u);
    ASSERT_EQ(shows(editor, panelAfter({{kLfoRateMultiple, 1.0f}, {kLfoRate, 0.8f}})), "");
    x.click(editor, editor_test::centreOf(editor_test::rectOf(kSync)));
    // Sync's end comes after the edits it sets off, so waiting for it covers those as well.
    ASSERT_TRUE(callsEndWith("end " + id(kSync)))
        << ::testing::PrintToString(plugin->handler.calls);
    // The two edits lie inside Sync's own begin and end, and each is complete before the next
    // starts.
    EXPECT_THAT(
        plugin->handler.calls,
        ElementsAreArray({"begin " + id(kSync), "perform " + id(kSync),
                          "begin " + id(kLfoRateMultiple), "perform " + id(kLfoRateMultiple),
                          "end " + id(kLfoRateMultiple), "begin " + id(kLfoRate),
                          "perform " + id(kLfoRate), "end " + id(kLfoRate), "end " + id(kSync)}));
    EXPECT_EQ(plugin->controller->getParamNormalized(kSync), 1.0);
    EXPECT_EQ(plugin->controller->getParamNormalized(kLfoRateMultiple), 0.0);
    EXPECT_EQ(plugin->controller->getParamNormalized(kLfoRate), static_cast<double>(0.125f));
}

TEST_F(ViewTest, TwentyAttachmentsLeaveNoWindowAndNoHandlerBehind) {
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(view->attached(editor_test::XHost::handle(parent), kPlatformTypeX11EmbedWindowID),
                  kResultOk)
            << i;
        // Waits until the editor is up, so each round closes a panel that really opened and not
        // one still on its way.
        ASSERT_NE(editorWindow(), 0u) << i;
        ASSERT_EQ(view->removed(), kResultOk);
        ASSERT_TRUE(x.children(parent).empty()) << i;
        ASSERT_TRUE(frame.timers.empty() && frame.handlers.empty()) << i;
    }
    // The view still has its frame here, since setFrame(nullptr) comes only in TearDown; the
    // twenty attachments must not have raised the count.
    EXPECT_EQ(frame.references(), 1u) << "every reference to the frame given back";
}

}  // namespace
}  // namespace vst3test
