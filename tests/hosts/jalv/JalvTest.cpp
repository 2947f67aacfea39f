// Debian's jalv (GTK 3, our X11 UI inside suil's X11-in-GTK wrapper) hosting the plug-in on a
// JACK server's dummy backend, under the tests' Xvfb with openbox: jalv's window holds the panel
// under its menu bar, pixel for pixel as our editor draws the values jalv was given, and then a
// preset chosen from jalv's own menu; a drag on Freq and a click on Sync reach jalv's ports and
// the DSP behind them; closing the window ends jalv with status 0; twenty runs leave the server's
// windows as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Jalv.h"
#include "PanelPicture.h"

using namespace editor_test;
using namespace lv2ui_test;

namespace {

// Waits a few seconds for the file to be there.
bool appears(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class JalvTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(jalv.ok()) << jalv.error(); }

    // Closes jalv's window: jalv ends by itself, with status 0, and neither Xlib nor GDK (of
    // windows gone astray) has complained on the way, nor anything critical.
    void closeCleanly() {
        EXPECT_EQ(jalv.close(), 0) << jalv.jalvLog();
        for (const char* complaint : {"X Error", "Gdk-", "CRITICAL"})
            EXPECT_EQ(jalv.jalvLog().find(complaint), std::string::npos) << jalv.jalvLog();
    }

    JalvSession jalv;
};

}  // namespace

TEST_F(JalvTest, ThePanelFillsJalvsWindowUnderItsMenuWithTheValuesJalvWasGiven) {
    ASSERT_TRUE(jalv.open({"-c", "freq=0.7", "-c", "filter_type=1", "-c", "scr_dry=1", "-c",
                           "mix=0.6", "-c", "lfo_multiple=1", "-c", "lfo_rate=0.8"}))
        << jalv.error();
    const CRect area = jalv.panelArea(), window = jalv.windowSize();
    EXPECT_EQ(area.width(), panelRect().width());
    EXPECT_EQ(area.height(), panelRect().height());
    EXPECT_EQ(area.left, 0);
    EXPECT_GT(area.top, 0) << "no menu bar above the panel";
    EXPECT_EQ(area.right, window.right) << "jalv's window is wider than the panel";
    EXPECT_EQ(area.bottom, window.bottom) << "a band under the panel";
    EXPECT_EQ(jalv.panelShows(panelAfter({{kFreq, 0.7f},
                                          {kFilterType, 1.0f},
                                          {kLfoRateMultiple, 1.0f},
                                          {kLfoRate, 0.8f},
                                          {kScrambleDry, 1.0f},
                                          {kMix, 0.6f}})),
              "");
    closeCleanly();
}

TEST_F(JalvTest, APresetJalvLoadsShowsOnThePanel) {
    ASSERT_TRUE(jalv.open({"-p", BRAKVANE_LV2_URI ":preset:05"})) << jalv.error();
    EXPECT_EQ(jalv.panelShows(panelAfter({}, 5)), "");
    closeCleanly();
}

// jalv's own Presets menu while the panel is open: F10 opens jalv's menu bar, Right its Presets
// menu, whose first two items save and delete; the third is one of our presets, in an order of
// lilv's. Whichever it is, the panel shows that program in place of the values jalv was given.
TEST_F(JalvTest, APresetChosenInJalvsMenuShowsOnTheOpenPanel) {
    ASSERT_TRUE(jalv.open({"-c", "freq=0.123", "-c", "q=0.9", "-c", "mix=0.25"})) << jalv.error();
    ASSERT_EQ(jalv.panelShows(panelAfter({{kFreq, 0.123f}, {kQ, 0.9f}, {kMix, 0.25f}})), "");
    std::vector<editor_test::Picture> programs;
    for (int32_t p = 0; p < kNumPrograms; ++p) programs.push_back(panelAfter({}, p));
    jalv.keys({"F10", "Right", "Down", "Down", "Down", "Return"});
    EXPECT_GE(jalv.panelShowsOneOf(programs), 0) << "the panel shows none of the programs";
    closeCleanly();
}

// jalv prints what the UI writes nowhere, but it prints the DSP's readouts: with the modulation
// on Manual, the cutoff's (env_out) settles at the freq port's value (a few millionths short of
// it, where the smoothing's float steps become too small to move). The DSP writes its dump file
// at a change of the sync port, and only the DSP: the UI's effect has no place for it.
TEST_F(JalvTest, ADragOnFreqAndAClickOnSyncReachJalvsPortsAndTheDsp) {
    constexpr float kSettled = 1e-4f;
    ASSERT_TRUE(jalv.open({"--print-controls", "-c", "modulation=0", "-c", "freq=0.3", "-c",
                           "lfo_multiple=1", "-c", "lfo_rate=0.8"}))
        << jalv.error();
    Settings shown{{kModSource, 0.0f}, {kFreq, 0.3f}, {kLfoRateMultiple, 1.0f}, {kLfoRate, 0.8f}};
    ASSERT_EQ(jalv.panelShows(panelAfter(shown)), "");
    EXPECT_NEAR(jalv.settlesNear("env_out", 0.3f, kSettled), 0.3f, kSettled);

    const CPoint freq = centreOf(rectOf(kFreq));
    jalv.drag(freq, CPoint(freq.x, freq.y - 40));
    shown.push_back({kFreq, 0.5f});
    EXPECT_EQ(jalv.panelShows(panelAfter(shown)), "");
    EXPECT_NEAR(jalv.settlesNear("env_out", 0.5f, kSettled), 0.5f, kSettled);

    ASSERT_TRUE(appears(jalv.dumpFile())) << "the DSP wrote no dump file when it was made";
    ASSERT_EQ(unlink(jalv.dumpFile().c_str()), 0);
    jalv.click(centreOf(rectOf(kSync)));
    shown.push_back({kSync, 1.0f});  // which resets the LFO's multiple and rate
    EXPECT_EQ(jalv.panelShows(panelAfter(shown)), "");
    EXPECT_TRUE(appears(jalv.dumpFile())) << "the DSP took no sync change";
    EXPECT_NEAR(jalv.settlesNear("env_out", 0.5f, kSettled), 0.5f, kSettled);
    closeCleanly();
}

TEST_F(JalvTest, TwentyRunsLeaveTheServersWindowsAsTheyWere) {
    ASSERT_EQ(jalv.run({"xwininfo", "-root", "-tree"}), 0) << jalv.output();
    const std::string before = jalv.output();
    for (int run = 0; run < 20; ++run) {
        ASSERT_TRUE(jalv.open()) << run << ": " << jalv.error();
        ASSERT_EQ(jalv.panelShows(panelAfter({})), "") << run;
        closeCleanly();
        ASSERT_FALSE(HasFailure()) << run;
    }
    ASSERT_EQ(jalv.run({"xwininfo", "-root", "-tree"}), 0) << jalv.output();
    EXPECT_EQ(jalv.output(), before);
}
