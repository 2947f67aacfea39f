// The editor as the effect builds it: the rectangle the host sees, the 17 controls of the panel
// in their order and places, what each shows for a value, and how parameter changes reach the
// controls (read back from the effect, the Beat knob stepped, one redraw per change), checked
// through the frame's offscreen image against the panel composited here from the images.
#include <cmath>
#include <limits>

#include "AEffGUIEditor.h"
#include "CAnimKnob.h"
#include "CBitmap.h"
#include "CControl.h"
#include "CFrame.h"
#include "COnOffButton.h"
#include "CVerticalSwitch.h"
#include "EditorSupport.h"
#include "MyVstGUI.h"

using namespace editor_test;

namespace {

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx.open();
        fx.idle();
    }
    // Sets the parameter as a host does and lets the editor draw.
    void set(int32_t index, float value) {
        fx.effect().setParameter(index, value);
        fx.idle();
    }
    void expectPanelShows(const std::vector<long>& frames, const std::string& what) {
        EXPECT_EQ(difference(fx.picture(), reference(frames)), "") << what;
    }
    // What the control of a parameter shows of the effect's value: the Beat knob the step of the
    // division in effect, every other control the value itself.
    float shown(int32_t tag) {
        return tag == kBeat ? stepOfDivision(fx.effect()) : fx.effect().getParameter(tag);
    }
    Effect fx;
};

}  // namespace

TEST(EditorRectTest, TheHostSeesThePanelSizeBeforeTheFirstOpen) {
    testing_support::TempDir state;
    auto plugin = testing_support::loadPlugin(state.path());
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->flags() & effFlagsHasEditor);
    ERect rect{};
    ASSERT_TRUE(plugin->editorRect(&rect));
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, panelRect().bottom);
    EXPECT_EQ(rect.right, panelRect().right);
}

TEST_F(EditorTest, OpenAddsTheSeventeenControlsInTheirOrderPlacesAndKinds) {
    CFrame* frame = fx.frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->hasWindow());  // no parent: offscreen only
    EXPECT_EQ(frame->getViewSize(), panelRect());
    EXPECT_EQ(frame->getOffscreen().getWidth(), panelRect().width());
    EXPECT_EQ(frame->getOffscreen().getHeight(), panelRect().height());
    ASSERT_EQ(frame->getNbViews(), 17);
    for (int row = 0; row < layout::kControlCount; ++row) {
        CControl* c = frame->getView(row);
        const layout::Control& expected = layout::kControls[row];
        EXPECT_EQ(c->getTag(), expected.tag) << row;
        EXPECT_EQ(c->getViewSize(), rectOf(expected)) << row;
        EXPECT_FALSE(c->getTransparency()) << row;
        EXPECT_EQ(c->getListener(),
                  static_cast<CControlListener*>(static_cast<MyVstGUI*>(&fx.editor())))
            << row;
        EXPECT_EQ(c->getValue(), shown(expected.tag)) << row;
        switch (expected.kind) {
            case layout::Kind::Knob:
                EXPECT_NE(dynamic_cast<CAnimKnob*>(c), nullptr) << row;
                EXPECT_EQ(c->getDefaultValue(), 0.5f);
                break;
            case layout::Kind::Switch:
                EXPECT_NE(dynamic_cast<CVerticalSwitch*>(c), nullptr) << row;
                EXPECT_EQ(c->getDefaultValue(), 0.0f);
                break;
            case layout::Kind::Button:
                EXPECT_NE(dynamic_cast<COnOffButton*>(c), nullptr) << row;
                break;
        }
    }
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), kLinearMode);
}

TEST_F(EditorTest, TheFirstIdleDrawsThePanelWithEveryControlOverIt) {
    std::vector<long> frames;
    for (const layout::Control& c : layout::kControls)
        frames.push_back(frameOf(c.kind, shown(c.tag)));
    expectPanelShows(frames, "program 0");
}

TEST_F(EditorTest, EachKindShowsTheFrameForItsValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int32_t index;
        float value;
        long frame;
    } cases[] = {
        {kFreq, 0.0f, 0},
        {kFreq, 0.5f, 31},
        {kFreq, 0.999f, 61},
        {kFreq, 1.0f, 62},
        {kQ, 0.125f, 7},
        {kQ, 1.5f, 62},
        {kQ, -0.5f, 0},
        {kQ, nan, 0},
        {kOutputVolume, 0.016f, 0},
        {kOutputVolume, 0.017f, 1},
        {kFilterType, 0.0f, 0},
        {kFilterType, 0.5f, 1},
        {kFilterType, 1.0f, 2},
        {kFilterType, 0.24f, 0},
        {kFilterType, 0.26f, 1},
        {kFilterType, 0.76f, 2},
        {kModSource, 0.5f, 1},
        {kLfoRateMultiple, 1.0f, 2},
        {kReverseEnv, 0.0f, 0},
        {kReverseEnv, 1.0f, 1},
        {kReverseEnv, 0.5f, 1},
        {kScrambleDry, 1.0f, 1},
        {kScrambleWet, 1.0f, 1},
        {kScrambleWet, -1.0f, 1},
    };
    for (const auto& c : cases) {
        set(c.index, c.value);
        std::vector<long> frames = fx.shownFrames();
        EXPECT_EQ(frames[layout::rowOf(c.index)], c.frame) << c.index << " at " << c.value;
        frames[layout::rowOf(c.index)] = c.frame;
        expectPanelShows(frames,
                         "index " + std::to_string(c.index) + " at " + std::to_string(c.value));
    }
}

TEST_F(EditorTest, TheBeatKnobShowsTheStepInEffectFromTheOpeningOn) {
    const struct {
        float value;
        float shown;
        long frame;
    } cases[] = {
        {0.55f, 0.5f, 31},           {0.999f, float(5 / 6.0), 51}, {1.0f, 1.0f, 62},
        {0.1666f, 0.0f, 0},          {0.17f, float(1 / 6.0), 10},  {0.0f, 0.0f, 0},
        {1.7f, float(10 / 6.0), 62}, {-0.2f, float(-1 / 6.0), 0},  // the steps go on outside
    };
    for (const auto& c : cases) {
        set(kBeat, c.value);
        EXPECT_EQ(fx.control(kBeat)->getValue(), c.shown) << c.value;
        EXPECT_EQ(fx.shownFrames()[layout::rowOf(kBeat)], c.frame) << c.value;
        EXPECT_EQ(fx.effect().getParameter(kBeat), c.value);  // the effect keeps its value
        expectPanelShows(fx.shownFrames(), "beat " + std::to_string(c.value));
    }

    fx.close();
    fx.effect().setParameter(kBeat, 0.55f);
    fx.open();
    fx.idle();
    EXPECT_EQ(fx.control(kBeat)->getValue(), 0.5f);
    EXPECT_EQ(fx.shownFrames()[layout::rowOf(kBeat)], 31);  // the step of 0.55, as after a change
    expectPanelShows(fx.shownFrames(), "beat after open");
}

TEST_F(EditorTest, ValuesSetWhileClosedShowAtTheNextOpenOnFreshControls) {
    fx.close();
    EXPECT_EQ(fx.frame(), nullptr);
    for (const layout::Control& c : layout::kControls) fx.effect().setParameter(c.tag, 0.75f);
    fx.effect().setParameter(kSync, 1.0f);  // also sets the rate multiple and the LFO rate
    fx.open();
    EXPECT_NE(fx.frame(), nullptr);
    for (const layout::Control& c : layout::kControls)
        EXPECT_EQ(fx.control(c.tag)->getValue(), shown(c.tag)) << c.tag;
    EXPECT_EQ(fx.control(kLfoRate)->getValue(), 0.125f);
    EXPECT_EQ(fx.control(kLfoRateMultiple)->getValue(), 0.0f);
    EXPECT_EQ(fx.control(kQ)->getValue(), 0.75f);
    fx.idle();
    expectPanelShows(fx.shownFrames(), "after reopening");
}

TEST_F(EditorTest, ManyChangesBetweenTwoIdlesRedrawEachChangedControlOnce) {
    std::vector<int> counts;
    for (const layout::Control& c : layout::kControls)
        counts.push_back(fx.control(c.tag)->getDrawCount());
    for (int i = 0; i <= 100; ++i) fx.effect().setParameter(kFreq, i / 200.0f);
    for (int i = 0; i <= 100; ++i) fx.effect().setParameter(kMix, 1.0f - i / 100.0f);
    fx.idle();
    for (int row = 0; row < layout::kControlCount; ++row) {
        const int32_t tag = layout::kControls[row].tag;
        const int expected = tag == kFreq || tag == kMix ? 1 : 0;
        EXPECT_EQ(fx.control(tag)->getDrawCount() - counts[row], expected) << tag;
    }
    EXPECT_EQ(fx.control(kFreq)->getValue(), 0.5f);
    EXPECT_EQ(fx.control(kMix)->getValue(), 0.0f);
    expectPanelShows(fx.shownFrames(), "after the burst");

    // Nothing changed: nothing is drawn. A value set back to what was drawn is no change either.
    fx.effect().setParameter(kFreq, 0.25f);
    fx.effect().setParameter(kFreq, 0.5f);
    const int freqCount = fx.control(kFreq)->getDrawCount();
    fx.idle();
    fx.idle();
    EXPECT_EQ(fx.control(kFreq)->getDrawCount(), freqCount);
}

TEST_F(EditorTest, ParametersWithoutAControlChangeNothingAndAreNotRead) {
    const Picture before = fx.picture();
    std::vector<int> counts;
    for (const layout::Control& c : layout::kControls)
        counts.push_back(fx.control(c.tag)->getDrawCount());
    fx.effect().fMidiActivity = 1.0f;  // every read of kMidiActivity would lower it
    std::vector<int32_t> withoutControl = {-1, kNumParams, 1000};
    for (int32_t index = 0; index < kNumParams; ++index)
        if (layout::rowOf(index) < 0) withoutControl.push_back(index);
    for (int32_t index : withoutControl) {
        fx.effect().setParameter(index, 0.9f);
        fx.editor().setParameter(index, 0.9f);
    }
    fx.idle();
    EXPECT_EQ(float(fx.effect().fMidiActivity), 1.0f);
    for (int row = 0; row < layout::kControlCount; ++row)
        EXPECT_EQ(fx.control(layout::kControls[row].tag)->getDrawCount(), counts[row])
            << layout::kControls[row].tag;
    // kFreqAlt sets the same member as kFreq, but reaches the editor as index 3: no control.
    EXPECT_EQ(difference(fx.picture(), before), "");
}

TEST_F(EditorTest, TheControlShowsTheEffectsValueNotTheValueItWasGiven) {
    fx.effect().setParameter(kQ, 0.7f);
    fx.idle();
    fx.editor().setParameter(kQ, 0.3f);
    fx.idle();
    EXPECT_EQ(fx.control(kQ)->getValue(), 0.7f);
    fx.effect().fBeat = 0.55f;  // held by the effect; the editor shows its step
    fx.editor().setParameter(kBeat, 0.0f);
    fx.idle();
    EXPECT_EQ(fx.control(kBeat)->getValue(), 0.5f);
}

TEST_F(EditorTest, AProgramChangeMovesEveryControl) {
    for (int32_t program = 1; program < kNumPrograms; ++program) {
        fx.effect().setProgram(program);
        fx.idle();
        for (const layout::Control& c : layout::kControls)
            EXPECT_EQ(fx.control(c.tag)->getValue(), shown(c.tag)) << program << " " << c.tag;
        expectPanelShows(fx.shownFrames(), "program " + std::to_string(program));
    }
}

TEST(EditorLifetimeTest, EveryImageIsFreedAfterOpenCloseCyclesAndWithTheEffect) {
    const int before = CBitmap::getLiveCount();
    {
        Effect fx;
        EXPECT_EQ(CBitmap::getLiveCount(), before + 1);  // the panel, from construction on
        for (int cycle = 0; cycle < 5; ++cycle) {
            fx.open();
            EXPECT_EQ(CBitmap::getLiveCount(), before + 4) << cycle;  // panel and three strips
            fx.idle();
            fx.close();
            EXPECT_EQ(CBitmap::getLiveCount(), before + 1) << cycle;
        }
        fx.open();
        fx.open();  // again without a close: the first frame goes
        EXPECT_EQ(CBitmap::getLiveCount(), before + 4);
        fx.close();
        fx.close();
    }
    EXPECT_EQ(CBitmap::getLiveCount(), before);

    // A host that closes the effect with its editor still open.
    testing_support::TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    AEffect* e = (new MyVst(vsthost::InProcessHost::callback))->getAeffect();
    e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(CBitmap::getLiveCount(), before + 4);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);  // deletes the effect and its editor
    EXPECT_EQ(CBitmap::getLiveCount(), before);
}
