// The editor through the built library, in windows of the tests' own X server: its one size, the
// panel inside the host's window, driven by the host's timer and its watch of the editor's X
// connection alone; the real pointer's drag as the host's gesture and value events, with a flush
// asked for while the plug-in does not process; and nothing left behind.
#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ClapFixture.h"
#include "EditorSupport.h"
#include "ParameterTable.h"
#include "XHost.h"

namespace claptest {
namespace {

using editor_test::XServer;
using editor_test::XWindow;
using ::testing::ElementsAre;

class GuiTest : public ClapTest {
protected:
    void SetUp() override {
        ClapTest::SetUp();
        ASSERT_TRUE(x.ok()) << XServer::instance().error();
        gui = plugin->ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
        parent = x.createParent(40, 30);
    }
    void TearDown() override {
        if (gui) gui->destroy(plugin->plugin());
        ClapTest::TearDown();
    }
    bool open() {
        if (!gui->create(plugin->plugin(), CLAP_WINDOW_API_X11, false)) return false;
        clap_window_t window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        return gui->set_parent(plugin->plugin(), &window);
    }
    // Turns the host's main loop until condition holds, for up to a few seconds: the X server
    // delivers events and draws asynchronously.
    bool turnUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            plugin->turn();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The editor's window inside the host's, once it is up; 0 if it never is.
    XWindow editorWindow() {
        XWindow editor = 0;
        turnUntil([&] {
            const std::vector<XWindow> ours = x.children(parent);
            editor = ours.size() == 1 && x.viewable(ours[0]) ? ours[0] : 0;
            return editor != 0;
        });
        return editor;
    }

    editor_test::XHost x;
    XWindow parent = 0;
    const clap_plugin_gui_t* gui = nullptr;
};

TEST_F(GuiTest, ThePanelsSizeIsTheOnlyOneInAnEmbeddedX11Window) {
    const clap_plugin_t* p = plugin->plugin();
    EXPECT_TRUE(gui->is_api_supported(p, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_X11, true)) << "no floating window";
    EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_WIN32, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(p, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui->create(p, CLAP_WINDOW_API_X11, true));
    ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(p, &width, &height));
    EXPECT_EQ(width, 422u);
    EXPECT_EQ(height, 318u);
    EXPECT_FALSE(gui->can_resize(p));
    EXPECT_TRUE(gui->set_size(p, 422, 318));
    EXPECT_FALSE(gui->set_size(p, 500, 318));
    uint32_t w = 600, h = 10;
    ASSERT_TRUE(gui->adjust_size(p, &w, &h));
    EXPECT_EQ(w, 422u);
    EXPECT_EQ(h, 318u);
}

TEST_F(GuiTest, ThePanelOpensInsideTheHostsWindowOnTheHostsLoopAndGoesWithIt) {
    ASSERT_TRUE(open());
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_LE(host.timers[0].period, 50u) << "often enough to follow a drag";
    ASSERT_EQ(host.descriptors.size(), 1u) << "the editor's X connection";
    EXPECT_GE(host.descriptors[0], 0);
    const XWindow editor = editorWindow();
    ASSERT_NE(editor, 0u) << "no editor window appeared";
    EXPECT_EQ(x.geometry(editor), editor_test::panelRect());
    gui->destroy(plugin->plugin());
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.descriptors.empty());
    EXPECT_TRUE(x.children(parent).empty());
    EXPECT_EQ(host.count("request_flush"), 0) << "the editor edited nothing";
}

TEST_F(GuiTest, WithoutTheHostsTimerOrAParentTheEditorStaysClosed) {
    ASSERT_TRUE(gui->create(plugin->plugin(), CLAP_WINDOW_API_X11, false));
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.x11 = parent;
    EXPECT_FALSE(gui->set_parent(plugin->plugin(), &window));
    EXPECT_FALSE(gui->set_parent(plugin->plugin(), nullptr));
    gui->destroy(plugin->plugin());

    host.offersTimers = false;
    Instance untimed(module, host);
    const auto* itsGui = untimed.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_TRUE(itsGui->create(untimed.plugin(), CLAP_WINDOW_API_X11, false));
    window.api = CLAP_WINDOW_API_X11;
    EXPECT_FALSE(itsGui->set_parent(untimed.plugin(), &window));
    EXPECT_TRUE(x.children(parent).empty());
    itsGui->destroy(untimed.plugin());
}

// A drag on the Freq knob while the plug-in does not process: the host is asked for a flush, and
// the flush tells the gesture and its value, which the host then reads.
TEST_F(GuiTest, ADragIsTheHostsGestureWithItsValueThroughAFlush) {
    InputEvents start;
    start.param(0, kFreq, 0.3);
    plugin->flush(&start, nullptr);
    ASSERT_TRUE(open());
    const XWindow editor = editorWindow();
    ASSERT_NE(editor, 0u);
    const CPoint from = editor_test::centreOf(editor_test::rectOf(kFreq));
    x.moveTo(editor, from);
    x.button(1, true);
    x.moveTo(editor, CPoint(from.x, from.y - 40));  // 40 of the 200 pixels of the knob's travel
    x.button(1, false);
    OutputEvents sent;
    ASSERT_TRUE(turnUntil([&] {
        if (host.count("request_flush") == 0) return false;
        plugin->flush(nullptr, &sent);
        return !sent.log().empty() && sent.log().back() == "end 0";
    })) << ::testing::PrintToString(sent.log());
    EXPECT_THAT(sent.log(), ElementsAre("begin 0", "value 0", "end 0"));
    const std::vector<OutputEvents::Value> values = sent.of(kFreq);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0].value, 0.5, 1e-6);
    EXPECT_EQ(values[0].flags, 0u) << "recorded";
    EXPECT_EQ(plugin->value(kFreq), values[0].value);
}

// Qtractor starts processing and then, while its transport stands, neither processes nor
// flushes: an edit from the panel waits for the audio thread. It is what the user set all the
// same, so the state the host saves meanwhile holds it, and a session reopened from that state
// has it.
TEST_F(GuiTest, AnEditThatWaitsForTheAudioThreadIsInTheStateTheHostSaves) {
    InputEvents start;
    start.param(0, kFreq, 0.3);
    plugin->flush(&start, nullptr);
    ASSERT_TRUE(plugin->start());
    ASSERT_TRUE(open());
    const XWindow editor = editorWindow();
    ASSERT_NE(editor, 0u);
    const CPoint from = editor_test::centreOf(editor_test::rectOf(kFreq));
    x.moveTo(editor, from);
    x.button(1, true);
    x.moveTo(editor, CPoint(from.x, from.y - 40));
    x.button(1, false);
    ASSERT_TRUE(turnUntil([&] { return std::abs(plugin->value(kFreq) - 0.3) > 1e-6; }));
    const double edited = plugin->value(kFreq);
    EXPECT_NEAR(edited, 0.5, 1e-6);

    const std::vector<uint8_t> saved = plugin->save();
    Instance reopened(module, host);
    ASSERT_TRUE(reopened.ok());
    ASSERT_TRUE(reopened.load(saved));
    EXPECT_EQ(reopened.value(kFreq), edited);
}

// Sync resets the LFO's multiple and rate: the host hears of each as an edit of its own after
// Sync's, in a block while the plug-in processes.
TEST_F(GuiTest, AClickOnSyncEditsWhatItSetsOffAfterItself) {
    ASSERT_TRUE(plugin->start());
    InputEvents lfo;
    lfo.param(0, kLfoRateMultiple, 2.0);
    lfo.param(0, kLfoRate, 0.8);
    Instance::Block settings;
    settings.events = &lfo;
    ASSERT_EQ(plugin->process(settings), CLAP_PROCESS_CONTINUE);
    ASSERT_TRUE(open());
    const XWindow editor = editorWindow();
    ASSERT_NE(editor, 0u);
    x.click(editor, editor_test::centreOf(editor_test::rectOf(kSync)));
    const std::string sync = std::to_string(kSync), multiple = std::to_string(kLfoRateMultiple),
                      rate = std::to_string(kLfoRate);
    std::vector<std::string> log;
    ASSERT_TRUE(turnUntil([&] {
        OutputEvents sent;
        Instance::Block none;
        none.outEvents = &sent;
        EXPECT_EQ(plugin->process(none), CLAP_PROCESS_CONTINUE);
        const std::vector<std::string> got = sent.log();
        log.insert(log.end(), got.begin(), got.end());
        return !log.empty() && log.back() == "end " + sync;
    })) << ::testing::PrintToString(log);
    EXPECT_THAT(log, ElementsAre("begin " + sync, "value " + sync, "begin " + multiple,
                                 "value " + multiple, "end " + multiple, "begin " + rate,
                                 "value " + rate, "end " + rate, "end " + sync));
    EXPECT_EQ(plugin->value(kSync), 1.0);
    EXPECT_EQ(plugin->value(kLfoRateMultiple), 0.0);
    EXPECT_EQ(plugin->value(kLfoRate), static_cast<double>(0.125f));
}

TEST_F(GuiTest, TwentyOpeningsLeaveNoWindowAndNoTimerBehind) {
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(open()) << i;
        ASSERT_NE(editorWindow(), 0u) << i;
        gui->destroy(plugin->plugin());
        ASSERT_TRUE(x.children(parent).empty()) << i;
        ASSERT_TRUE(host.timers.empty() && host.descriptors.empty()) << i;
    }
}

}  // namespace
}  // namespace claptest
