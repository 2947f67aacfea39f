// The user's gestures on the panel, given to the frame as its platform window hands them over,
// and what the host hears of them: begin edit, the automated values, end edit, with the tag.
#include <gmock/gmock.h>

#include "AEffGUIEditor.h"
#include "CControl.h"
#include "CFrame.h"
#include "EditorSupport.h"
#include "Input.h"

using namespace editor_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Feeds mouse, wheel and key input to an open editor and checks the messages the host gets, mostly
// against exact lists. SetUp opens the editor and idles once, so the controls are in place and
// drawn before the first event. A case then usually calls start(), makes one gesture and reads the
// message log, and some also read the parameter held by the effect. The controls follow the effect
// only at an idle, so tests that look at a control or the picture idle again after the gesture.
class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx.open();
        fx.idle();
    }
    // Puts a parameter where a case starts, through the host, and forgets the messages.
    void start(int32_t index, float value) {
        // The idle brings the new value to the control, so that the gesture starts from it.
        // Clearing comes last, or messages from these two steps would count as part of the
        // gesture.
        fx.effect().setParameter(index, value);
        fx.idle();
        fx.clearMessages();
    }
    CFrame& frame() { return *fx.frame(); }

    Effect fx;
};

// A drag of the left button: down at from, then through each point, up at the last.
struct Drag {
    long buttons;  // modifiers held
    // Needs at least one point, since the first is the press and the last is the release; with two
    // points there is one move, made at the place of the release.
    std::vector<CPoint> path;
};

}  // namespace

TEST_F(GestureTest, AClickOnSyncSendsOneAutomationAndMovesTheRateControls) {
    start(kLfoRateMultiple, 1.0f);
    start(kLfoRate, 0.5f);
    start(kSync, 0.0f);
    start(kLfoRateMultiple, 1.0f);  // the sync change above reset them
    start(kLfoRate, 0.5f);

    fx.click(centreOf(rectOf(kSync)));
    // The list is exact, so the click must not report the two rate parameters that it moves along
    // with the sync.
    EXPECT_THAT(fx.messages(), ElementsAre(begin(kSync), automate(kSync, 1.0f), end(kSync)));
    fx.idle();
    EXPECT_EQ(fx.control(kSync)->getValue(), 1.0f);
    EXPECT_EQ(fx.control(kLfoRateMultiple)->getValue(), 0.0f);
    EXPECT_EQ(fx.control(kLfoRate)->getValue(), 0.125f);
    const std::vector<long> frames = fx.shownFrames();
    EXPECT_EQ(frames[layout::rowOf(kSync)], 1);
    EXPECT_EQ(frames[layout::rowOf(kLfoRateMultiple)], 0);  // the cap at the top: x 1
    // The frame number is cut down, not rounded: 7.75 shows frame 7.
    EXPECT_EQ(frames[layout::rowOf(kLfoRate)], 7);          // 0.125 x 62 = 7.75
    // The reference is built from the frame numbers just read, so this only proves that the
    // picture agrees with them; the checks above pin the numbers themselves.
    EXPECT_EQ(difference(fx.picture(), reference(frames)), "");
}

TEST_F(GestureTest, CtrlClickSetsTheDefaultOfKnobsAndSwitchesButTogglesAButton) {
    // The last two rows are buttons and go opposite ways, 0 to 1 and 1 to 0, while each knob goes
    // to 0.5 and each switch to 0.
    const struct {
        int32_t tag;
        float from, to;
    } cases[] = {
        {kFreq, 0.9f, 0.5f},
        {kBeat, 0.0f, 0.5f},
        {kOutputVolume, 0.2f, 0.5f},
        {kFilterType, 1.0f, 0.0f},
        {kLfoRateMultiple, 0.5f, 0.0f},
        {kReverseEnv, 0.0f, 1.0f},
        {kScrambleDry, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        start(c.tag, c.from);
        fx.click(centreOf(rectOf(c.tag)), kControl);
        EXPECT_THAT(fx.messages(), ElementsAre(begin(c.tag), automate(c.tag, c.to), end(c.tag)))
            << c.tag;
        EXPECT_EQ(fx.effect().getParameter(c.tag), c.to) << c.tag;
    }
    // A knob already at its default: nothing to send.
    start(kQ, 0.5f);
    fx.click(centreOf(rectOf(kQ)), kControl);
    // Not even an empty begin and end, which a plain click on a knob does send.
    EXPECT_TRUE(fx.messages().empty());
}

// Without Alt, the travel is pixels right plus pixels up, 200 for the full range or 300 with
// Shift: (20, -30) counts 50, so 0.3 becomes 0.55, and (-20, 10) counts -30, giving 0.15. With Alt
// the start value plays no part: straight up is 0.5 and each degree is worth 1/300, so 45 degrees
// right gives 0.5 + 0.15 = 0.65.
TEST_F(GestureTest, DraggingAKnobMovesItByTheTravelFromWhereItWentDown) {
    const CRect& r = rectOf(kMix);
    const CPoint c = centreOf(r);
    // y grows downwards, so a negative dy is a move up and raises the value.
    auto at = [&](long dx, long dy) { return CPoint(c.x + dx, c.y + dy); };
    const struct {
        Drag drag;
        float expected;
    } cases[] = {
        {{0, {at(0, 0), at(0, -50)}}, 0.3f + 50 / 200.0f},
        {{0, {at(0, 0), at(40, 0)}}, 0.3f + 40 / 200.0f},
        {{0, {at(0, 0), at(20, -30)}}, 0.3f + 50 / 200.0f},
        {{0, {at(0, 0), at(-20, 10)}}, 0.3f - 30 / 200.0f},
        {{0, {at(0, 0), at(0, -300), at(0, -20)}}, 0.3f + 20 / 200.0f},  // out and back
        {{0, {at(0, 0), at(0, 100)}}, 0.0f},                             // limited
        {{0, {at(0, 0), at(150, -150)}}, 1.0f},
        {{kShift, {at(0, 0), at(0, -60)}}, 0.3f + 60 / 300.0f},
        {{kShift, {at(0, 0), at(20, -40)}}, 0.3f + 60 / 300.0f},
        // Alt: the pointer's angle around the centre over the 300-degree travel.
        {{kAlt, {at(0, 0), at(0, -20)}}, 0.5f},
        {{kAlt, {at(0, 0), at(20, -20)}}, 0.65f},   // 45 degrees right of straight up
        {{kAlt, {at(0, 0), at(-20, -20)}}, 0.35f},  // 45 degrees left
        {{kAlt, {at(0, 0), at(-20, 20)}}, 0.05f},   // 135 degrees left
        {{kAlt, {at(0, 0), at(-10, 30)}}, 0.0f},    // 160 degrees left: beyond the end
        {{kAlt, {at(0, 0), at(10, 30)}}, 1.0f},
    };
    for (const auto& k : cases) {
        start(kMix, 0.3f);
        const Drag& d = k.drag;
        frame().onMouseDown(d.path[0], kLButton | d.buttons);
        for (size_t i = 1; i < d.path.size(); ++i)
            frame().onMouseMoved(d.path[i], kLButton | d.buttons);
        // The left button is no longer down at the release, so only the modifiers are passed.
        frame().onMouseUp(d.path.back(), d.buttons);
        const std::vector<Message> m = fx.messages();
        const std::string what = "ending at (" + std::to_string(d.path.back().x - c.x) + ", " +
                                 std::to_string(d.path.back().y - c.y) + ") with " +
                                 std::to_string(d.buttons);
        // Stops the test on a shorter list, because the checks below index the message before the
        // last. The count is a minimum, as a path with several moves can send several values.
        ASSERT_GE(m.size(), 3u) << what;
        EXPECT_EQ(m.front(), begin(kMix)) << what;
        EXPECT_EQ(m.back(), end(kMix)) << what;
        for (size_t i = 1; i + 1 < m.size(); ++i) EXPECT_EQ(m[i].opcode, audioMasterAutomate);
        // The last automated value is the result of the drag; those before it are checked by
        // opcode alone. The tolerance of 0.005 equals one pixel at the normal speed.
        EXPECT_NEAR(m[m.size() - 2].value, k.expected, 5e-3) << what;
        // Compared exactly: the host must be told the very value that the effect stores.
        EXPECT_EQ(fx.effect().getParameter(kMix), m[m.size() - 2].value) << what;
        fx.idle();
        EXPECT_EQ(fx.control(kMix)->getValue(), fx.effect().getParameter(kMix)) << what;
    }
}

TEST_F(GestureTest, ShiftDuringADragGoesOnAtTheFinerSpeedWithoutAJump) {
    start(kFreq, 0.3f);
    const CPoint c = centreOf(rectOf(kFreq));
    frame().onMouseDown(c, kLButton);
    frame().onMouseMoved(CPoint(c.x, c.y - 20), kLButton);  // 0.3 + 20/200
    // The same point, now with Shift: the value stays at 0.4 and nothing is sent, so the list
    // below has two values for three moves. Rescaling the whole travel instead would make the knob
    // jump back to 0.3 + 20/300 = 0.367.
    frame().onMouseMoved(CPoint(c.x, c.y - 20), kLButton | kShift);
    frame().onMouseMoved(CPoint(c.x, c.y - 50), kLButton | kShift);  // + 30/300
    frame().onMouseUp(CPoint(c.x, c.y - 50), kShift);
    EXPECT_THAT(fx.messages(), ElementsAre(begin(kFreq), automate(kFreq, 0.4f),
                                           automate(kFreq, 0.5f), end(kFreq)));
}

// The idle between the moves changes the value held by the knob, so the drag has to count from its
// own start and not from what the control holds now. Otherwise the automated values would be drawn
// towards the steps.
TEST_F(GestureTest, TheBeatKnobDragsSmoothlyWhileItShowsSteps) {
    start(kBeat, 0.0f);
    const CPoint c = centreOf(rectOf(kBeat));
    frame().onMouseDown(c, kLButton);
    std::vector<Message> expected{begin(kBeat)};
    for (long dy = 10; dy <= 60; dy += 10) {
        frame().onMouseMoved(CPoint(c.x, c.y - dy), kLButton);
        fx.idle();  // puts the stepped value into the knob meanwhile
        // Divided as double and narrowed once, because the parameter is compared exactly below.
        expected.push_back(automate(kBeat, float(dy / 200.0)));
        EXPECT_EQ(fx.effect().getParameter(kBeat), float(dy / 200.0));
        // Parameter and control differ on purpose here: at 30 pixels the effect holds 0.15 while
        // the knob holds the step for it.
        EXPECT_EQ(fx.control(kBeat)->getValue(), stepOfDivision(fx.effect()));
    }
    frame().onMouseUp(CPoint(c.x, c.y - 60), 0);
    expected.push_back(end(kBeat));
    EXPECT_THAT(fx.messages(), ElementsAreArray(expected));
}

TEST_F(GestureTest, TheWheelMovesAKnobByATenthOrWithShiftAHundredth) {
    const struct {
        float from, distance;
        long buttons;
        float to;
    } cases[] = {
        {0.3f, 1, 0, 0.4f},        {0.3f, -1, 0, 0.2f}, {0.3f, 1, kShift, 0.31f},
        {0.3f, -1, kShift, 0.29f}, {0.95f, 1, 0, 1.0f}, {0.05f, -1, 0, 0.0f},
        {0.3f, 2, 0, 0.5f},
    };
    for (const auto& c : cases) {
        start(kEnvEffect, c.from);
        frame().onWheel(centreOf(rectOf(kEnvEffect)), c.distance, c.buttons);
        const std::vector<Message> m = fx.messages();
        ASSERT_EQ(m.size(), 3u) << c.from << " " << c.distance;
        EXPECT_EQ(m[0], begin(kEnvEffect));
        EXPECT_EQ(m[1].opcode, audioMasterAutomate);
        EXPECT_NEAR(m[1].value, c.to, 1e-6) << c.from << " " << c.distance << " " << c.buttons;
        EXPECT_EQ(m[2], end(kEnvEffect));
    }
    start(kEnvEffect, 1.0f);  // at the end already: no gesture
    frame().onWheel(centreOf(rectOf(kEnvEffect)), 1, 0);
    EXPECT_TRUE(fx.messages().empty());
    // Over a switch or the bare panel the wheel does nothing.
    frame().onWheel(centreOf(rectOf(kFilterType)), 1, 0);
    frame().onWheel(CPoint(5, 5), 1, 0);
    EXPECT_TRUE(fx.messages().empty());
}

TEST_F(GestureTest, ArrowKeysStepTheKnobClickedLastFromTheWindowOrTheHost) {
    const struct {
        unsigned char virt, modifier;
        float to;
    } cases[] = {
        {VKEY_UP, 0, 0.6f},
        {VKEY_RIGHT, 0, 0.6f},
        {VKEY_DOWN, 0, 0.4f},
        {VKEY_LEFT, 0, 0.4f},
        {VKEY_UP, MODIFIER_SHIFT, 0.51f},
        {VKEY_LEFT, MODIFIER_SHIFT, 0.49f},
    };
    start(kSens, 0.5f);
    fx.click(centreOf(rectOf(kSens)));  // the focus; a click without a move changes nothing
    for (bool fromHost : {false, true}) {
        for (const auto& c : cases) {
            // Setting the value through the host leaves the focus alone, so the one click above
            // serves all twelve key presses.
            start(kSens, 0.5f);
            bool handled;
            if (fromHost) {
                // The character goes in the index, the virtual key in the value and the modifier
                // in the last argument; a result of 1 says the editor used the key.
                handled = fx.dispatch(effEditKeyDown, 0, c.virt, nullptr, c.modifier) == 1;
            } else {
                VstKeyCode key{0, c.virt, c.modifier};
                handled = frame().onKeyDown(key);
            }
            EXPECT_TRUE(handled);
            const std::vector<Message> m = fx.messages();
            ASSERT_EQ(m.size(), 3u) << int(c.virt);
            EXPECT_EQ(m[0], begin(kSens));
            EXPECT_NEAR(m[1].value, c.to, 1e-6) << int(c.virt) << " " << int(c.modifier);
            EXPECT_EQ(m[2], end(kSens));
        }
    }
    // Other keys are the host's; so are all keys while a switch or nothing has the focus.
    EXPECT_EQ(fx.dispatch(effEditKeyDown, 'a', 0, nullptr, 0), 0);
    // The knob still has the focus here, yet the release of an arrow key is left to the host: the
    // step belongs to the key going down.
    EXPECT_EQ(fx.dispatch(effEditKeyUp, 0, VKEY_UP, nullptr, 0), 0);
    fx.click(centreOf(rectOf(kModSource)));
    // Drops what the click on the switch may have sent, so that the empty list at the end speaks
    // for the key presses after it.
    fx.clearMessages();
    EXPECT_EQ(fx.dispatch(effEditKeyDown, 0, VKEY_UP, nullptr, 0), 0);
    fx.click(CPoint(5, 5));
    EXPECT_EQ(fx.dispatch(effEditKeyDown, 0, VKEY_UP, nullptr, 0), 0);
    EXPECT_TRUE(fx.messages().empty());
}

TEST_F(GestureTest, ASwitchTakesThePositionOfTheThirdUnderThePointer) {
    const CRect& r = rectOf(kModSource);
    // The rows stand on both sides of each border, 25 and 26, then 51 and 52, and at the outer
    // ends.
    const struct {
        long y;
        float value;
    } cases[] = {{0, 0.0f}, {25, 0.0f}, {26, 0.5f}, {51, 0.5f}, {52, 1.0f}, {76, 1.0f}};
    for (const auto& c : cases) {
        // Starts away from the expected position, so that the click has a change to send.
        const float from = c.value == 1.0f ? 0.0f : 1.0f;
        start(kModSource, from);
        fx.click(CPoint(r.left + 12, r.top + c.y));
        EXPECT_THAT(fx.messages(),
                    ElementsAre(begin(kModSource), automate(kModSource, c.value), end(kModSource)))
            << c.y;
    }
    // A drag with the button held walks through the positions, beyond the ends too.
    start(kModSource, 0.0f);
    frame().onMouseDown(CPoint(r.left + 5, r.top + 3), kLButton);
    // Seven moves send three values: 30 enters the middle, 60 the last third, and 20 goes straight
    // back to the first. 10 and 40 stay in their third, and 100 and -40 are held at the end
    // positions, so they send nothing.
    for (long y : {10, 30, 40, 60, 100, 20, -40})
        frame().onMouseMoved(CPoint(r.left + 5, r.top + y), kLButton);
    frame().onMouseUp(CPoint(r.left + 5, r.top - 40), 0);
    EXPECT_THAT(fx.messages(), ElementsAre(begin(kModSource), automate(kModSource, 0.5f),
                                           automate(kModSource, 1.0f), automate(kModSource, 0.0f),
                                           end(kModSource)));
}

// The border between off and on lies at 1, not at the middle: 0.5 still turns on, while 1.5 turns
// off. Shift, Alt and Apple make no difference to a button.
TEST_F(GestureTest, AButtonClickSetsOffFromOneOrMoreAndOnFromAnythingElse) {
    const struct {
        float from;
        long buttons;
        float to;
    } cases[] = {
        {0.0f, 0, 1.0f},      {1.0f, 0, 0.0f},    {0.5f, 0, 1.0f},      {1.5f, 0, 0.0f},
        {0.0f, kShift, 1.0f}, {1.0f, kAlt, 0.0f}, {0.0f, kApple, 1.0f},
    };
    for (const auto& c : cases) {
        start(kScrambleWet, c.from);
        fx.click(centreOf(rectOf(kScrambleWet)), c.buttons);
        EXPECT_THAT(fx.messages(), ElementsAre(begin(kScrambleWet), automate(kScrambleWet, c.to),
                                               end(kScrambleWet)))
            << c.from << " " << c.buttons;
    }
    // The two scramble buttons are told apart: WET above, DRY below.
    start(kScrambleDry, 0.0f);
    fx.click(centreOf(rectOf(kScrambleDry)));
    EXPECT_THAT(fx.messages(),
                ElementsAre(begin(kScrambleDry), automate(kScrambleDry, 1.0f), end(kScrambleDry)));
}

TEST_F(GestureTest, OtherButtonsAndTheBarePanelDoNothing) {
    for (const layout::Control& c : layout::kControls) {
        frame().onMouseDown(centreOf(rectOf(c)), kRButton);
        frame().onMouseMoved(CPoint(centreOf(rectOf(c)).x, 0), kRButton);
        frame().onMouseUp(CPoint(centreOf(rectOf(c)).x, 0), 0);
        frame().onMouseDown(centreOf(rectOf(c)), kMButton);
        frame().onMouseUp(centreOf(rectOf(c)), 0);
    }
    fx.click(CPoint(10, 10));
    fx.click(CPoint(200, 300));
    // The log has not been cleared since the editor opened, so opening and the first idle must
    // leave it empty too.
    EXPECT_TRUE(fx.messages().empty());
}

// The messages tell who took the click: a knob clicked without a move sends begin and end alone,
// while a button always has a value in between.
TEST_F(GestureTest, InTheOverlapsTheControlOnTopTakesTheClick) {
    fx.click(CPoint(317, 157));  // Sync button under the LFO Rate knob
    fx.click(CPoint(140, 158));  // Reverse Env button over the Env Eff knob
    const std::vector<Message> m = fx.messages();
    EXPECT_THAT(m, ElementsAre(begin(kLfoRate), end(kLfoRate), begin(kReverseEnv),
                               automate(kReverseEnv, 1.0f), end(kReverseEnv)));
}
