// The LV2 UI through its built shared object, opened by lv2ui_descriptor as hosts open it, in
// windows of the tests' own X server: it refuses without a parent window, opens the editor inside
// the parent at the panel's size, shows the host's port values, turns the real pointer's
// gestures into port writes between ui:touch grabs and releases, writes what an edit sets off,
// leaves the dump file to the instance the user hears, and leaves nothing behind.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "Bundle.h"
#include "Identity.h"
#include "Lv2Host.h"
#include "PanelPicture.h"
#include "Ports.h"
#include "UiHost.h"
#include "XClients.h"
#include "XHost.h"

using namespace editor_test;
using namespace lv2ui_test;
using lv2ports::portOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << XServer::instance().error();
        ASSERT_NE(library.descriptor(0), nullptr) << library.error();
        parent = x.createParent(30, 20);
    }

    std::unique_ptr<UiInstance> open(XWindow in, Offer offer = {},
                                     const std::string& plugin = identity::kLv2Uri) {
        offer.parent = in;
        return std::make_unique<UiInstance>(library.descriptor(0), plugin, BRAKVANE_LV2_BUNDLE "/",
                                            offer);
    }

    // Gives the UIs their idle calls until condition holds, for up to a few seconds: the X
    // server delivers events and draws asynchronously.
    static bool idleUntil(const std::vector<UiInstance*>& uis,
                          const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            for (UiInstance* ui : uis) ui->idle();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static bool idleUntil(UiInstance& ui, const std::function<bool()>& condition) {
        return idleUntil(std::vector<UiInstance*>{&ui}, condition);
    }

    // The editor's window inside the UI's widget, once it is up; 0 if it never is.
    XWindow editorOf(UiInstance& ui) {
        XWindow child = 0;
        const bool up = idleUntil(ui, [&] {
            const std::vector<XWindow> list = x.children(ui.widget());
            child = list.size() == 1 ? list[0] : 0;
            return child && x.viewable(child);
        });
        return up ? child : 0;
    }

    // Waits until the editor's window shows the picture; the difference if it never does.
    std::string shows(UiInstance& ui, XWindow editor, const Picture& expected) {
        std::string diff;
        idleUntil(ui, [&] { return (diff = difference(x.grab(editor), expected)).empty(); });
        return diff;
    }

    // A port value from the host, in the editor's control by the next idle, before the pointer
    // comes.
    static void set(UiInstance& ui, int32_t index, float value) {
        ui.portEvent(portOf(index), value);
        ui.idle();
    }

    void drag(XWindow editor, int32_t tag, int up) {
        const CPoint from = centreOf(rectOf(tag));
        x.moveTo(editor, from);
        x.button(1, true);
        x.moveTo(editor, CPoint(from.x, from.y - up));
        x.button(1, false);
    }

    bool callsEndWith(UiInstance& ui, const Call& last) {
        return idleUntil(ui, [&] { return !ui.calls().empty() && ui.calls().back() == last; });
    }

    XHost x;
    UiLibrary library{BRAKVANE_LV2_UI_BINARY};
    XWindow parent = 0;
};

}  // namespace

TEST_F(UiTest, RefusesCleanlyWithoutAParentWindowOrForAnotherPlugin) {
    XClients clients;
    ASSERT_TRUE(clients.ok()) << "the server has no X-Resource extension";
    const int before = clients.count();
    const struct {
        const char* name;
        Offer offer;
        bool withParent;
        std::string plugin;
    } cases[] = {
        {"no parent window", {}, false, identity::kLv2Uri},
        {"no feature at all", {0, false, false, false}, false, identity::kLv2Uri},
        {"another plug-in's URI", {}, true, "urn:brakvane:other"},
    };
    for (const auto& c : cases) {
        auto ui = open(c.withParent ? parent : 0, c.offer, c.plugin);
        EXPECT_FALSE(ui->valid()) << c.name;
        EXPECT_EQ(ui->widget(), 0u) << c.name;
        EXPECT_TRUE(x.children(parent).empty()) << c.name;
        EXPECT_TRUE(ui->calls().empty()) << c.name;
        EXPECT_EQ(ui->resizedWidth(), 0) << c.name;
    }
    EXPECT_EQ(clients.settlesAt(before), before) << "a refusal left a connection open";
}

TEST_F(UiTest, TheEditorOpensInsideTheParentAtThePanelsSizeAndGoesWithCleanup) {
    for (bool resize : {true, false}) {
        Offer offer;
        offer.resize = resize;
        auto ui = open(parent, offer);
        ASSERT_TRUE(ui->valid());
        EXPECT_THAT(x.children(parent), ElementsAre(ui->widget()));
        EXPECT_EQ(x.geometry(ui->widget()), panelRect());
        EXPECT_EQ(ui->resizedWidth(), resize ? panelRect().width() : 0);
        EXPECT_EQ(ui->resizedHeight(), resize ? panelRect().height() : 0);
        const XWindow editor = editorOf(*ui);
        ASSERT_NE(editor, 0u) << "no editor window appeared";
        EXPECT_EQ(x.geometry(editor), panelRect());
        EXPECT_EQ(shows(*ui, editor, panelAfter({})), "");
        ui->cleanup();
        EXPECT_TRUE(x.children(parent).empty());
    }
}

// As the DSP adapter takes the host's values at a run: those that changed since the last idle,
// once each, in port order, whatever order the host sent them in.
TEST_F(UiTest, PortValuesReachThePanelAtTheIdleAsTheDspTakesThem) {
    auto ui = open(parent);
    const XWindow editor = editorOf(*ui);
    ASSERT_NE(editor, 0u);
    const struct {
        const char* name;
        Settings sent;   // by the host, in its order
        Settings taken;  // by the panel's effect, in this order
    } bursts[] = {
        {"values the panel shows",
         {{kOutputVolume, 0.2f},
          {kFreq, 0.9f},
          {kFilterType, 1.0f},
          {kScrambleDry, 1.0f},
          {kBeat, 0.7f},
          {kSens, 0.3f}},
         {{kFreq, 0.9f},
          {kSens, 0.3f},
          {kFilterType, 1.0f},
          {kBeat, 0.7f},
          {kScrambleDry, 1.0f},
          {kOutputVolume, 0.2f}}},
        {"a preset's values by symbol: kSync comes first all the same",
         {{kLfoRateMultiple, 1.0f}, {kLfoRate, 0.8f}, {kSync, 1.0f}},
         {{kSync, 1.0f}, {kLfoRateMultiple, 1.0f}, {kLfoRate, 0.8f}}},
        {"kSync unchanged resets nothing", {{kSync, 1.0f}, {kLfoRate, 0.6f}}, {{kLfoRate, 0.6f}}},
        {"kSync changed and changed back", {{kSync, 0.0f}, {kSync, 1.0f}}, {}},
        {"kSync alone resets the LFO's multiple and rate", {{kSync, 0.0f}}, {{kSync, 0.0f}}},
    };
    Settings shown;
    for (const auto& b : bursts) {
        for (auto [index, value] : b.sent) ui->portEvent(portOf(index), value);
        shown.insert(shown.end(), b.taken.begin(), b.taken.end());
        EXPECT_EQ(shows(*ui, editor, panelAfter(shown)), "") << b.name;
    }

    // Not the panel's: a readout, an audio port, no port at all, other formats.
    ui->portEvent(portOf(kVuLeft), 1.0f);
    ui->portEvent(lv2ports::kInLeft, 0.5f);
    ui->portEvent(lv2ports::kNumPorts, 0.5f);
    const float value = 0.1f;
    const double wide = 0.1;
    ui->rawPortEvent(portOf(kQ), sizeof value, 1, &value);
    ui->rawPortEvent(portOf(kQ), sizeof wide, 0, &wide);
    EXPECT_EQ(shows(*ui, editor, panelAfter(shown)), "");
    EXPECT_TRUE(ui->calls().empty()) << "the host's values were written back";
}

TEST_F(UiTest, ADragOnFreqWritesTheFreqPortBetweenGrabAndRelease) {
    const uint32_t freq = portOf(kFreq);
    for (bool touch : {true, false}) {
        Offer offer;
        offer.touch = touch;
        auto ui = open(parent, offer);
        const XWindow editor = editorOf(*ui);
        ASSERT_NE(editor, 0u);
        set(*ui, kFreq, 0.3f);
        drag(editor, kFreq, 40);
        ASSERT_TRUE(callsEndWith(*ui, touch ? released(freq) : written(freq, 0.5f)))
            << ::testing::PrintToString(ui->calls());
        if (touch)
            EXPECT_THAT(ui->calls(),
                        ElementsAre(grabbed(freq), written(freq, 0.5f), released(freq)));
        else
            EXPECT_THAT(ui->calls(), ElementsAre(written(freq, 0.5f)));
        EXPECT_EQ(shows(*ui, editor, panelAfter({{kFreq, 0.5f}})), "");
    }
}

// kSens sets the attack and release; kSync resets the LFO's multiple and rate. The DSP does the
// same when it takes the edit, and the host's ports must hold it too.
TEST_F(UiTest, AnEditWritesWhatItSetsOffAfterItself) {
    auto ui = open(parent);
    const XWindow editor = editorOf(*ui);
    ASSERT_NE(editor, 0u);

    set(*ui, kSens, 0.2f);
    drag(editor, kSens, 40);
    ASSERT_TRUE(callsEndWith(*ui, released(portOf(kSens))));
    ASSERT_EQ(ui->calls().size(), 5u) << ::testing::PrintToString(ui->calls());
    const float sens = ui->calls()[1].value;
    EXPECT_NEAR(sens, 0.4f, 1e-6);
    Effect fx;
    fx.effect().setParameter(kSens, sens);
    EXPECT_THAT(ui->calls(),
                ElementsAre(grabbed(portOf(kSens)), written(portOf(kSens), sens),
                            written(portOf(kAttack), fx.effect().getParameter(kAttack)),
                            written(portOf(kRelease), fx.effect().getParameter(kRelease)),
                            released(portOf(kSens))));

    ui->clearCalls();
    set(*ui, kLfoRateMultiple, 1.0f);
    set(*ui, kLfoRate, 0.8f);
    x.click(editor, centreOf(rectOf(kSync)));
    ASSERT_TRUE(callsEndWith(*ui, released(portOf(kSync))));
    EXPECT_THAT(ui->calls(),
                ElementsAre(grabbed(portOf(kSync)), written(portOf(kSync), 1.0f),
                            written(portOf(kLfoRateMultiple), 0.0f),
                            written(portOf(kLfoRate), 0.125f), released(portOf(kSync))));
}

// A host saves its ports and restores them in port order; the panel of the reopened session,
// whose effect is the DSP's code, then shows what the live one shows after the edit.
TEST_F(UiTest, ThePortsAfterAnEditReopenAsTheEditLeftThem) {
    lv2host::UridMap map;
    const lv2test::Bundle bundle(BRAKVANE_LV2_BUNDLE, identity::kLv2Uri, map);
    ASSERT_TRUE(bundle.found());
    std::vector<float> ports(lv2ports::kNumPorts);
    for (uint32_t p = 0; p < lv2ports::kNumPorts; ++p) ports[p] = bundle.defaultValue(p);

    auto live = open(parent);
    const XWindow editor = editorOf(*live);
    ASSERT_NE(editor, 0u);
    for (auto [index, value] : Settings{{kLfoRateMultiple, 1.0f}, {kLfoRate, 0.8f}}) {
        ports[portOf(index)] = value;
        set(*live, index, value);
    }
    x.click(editor, centreOf(rectOf(kSync)));
    ASSERT_TRUE(callsEndWith(*live, released(portOf(kSync))));
    for (const Call& c : live->calls())
        if (c.kind == Call::write) ports[c.port] = c.value;

    const XWindow elsewhere = x.createParent(600, 20);
    auto reopened = open(elsewhere);
    const XWindow again = editorOf(*reopened);
    ASSERT_NE(again, 0u);
    for (uint32_t p = lv2ports::kFirstControl; p < lv2ports::kNumPorts; ++p)
        if (lv2ports::isControlInput(lv2ports::kPortParameter.of[p]))
            reopened->portEvent(p, ports[p]);
    const Picture edited = panelAfter({{kLfoRateMultiple, 1.0f}, {kLfoRate, 0.8f}, {kSync, 1.0f}});
    EXPECT_EQ(shows(*live, editor, edited), "");
    EXPECT_EQ(shows(*reopened, again, edited), "");
}

TEST_F(UiTest, ItsEffectLeavesTheDumpFileToTheInstanceTheUserHears) {
    testing_support::TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    const std::string folder = state.path() + "/brakvane", file = folder + "/output.txt";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::ofstream(file) << "the heard instance's\n";

    // Creating the effect and every kSync change would replace the file.
    auto ui = open(parent);
    const XWindow editor = editorOf(*ui);
    ASSERT_NE(editor, 0u);
    set(*ui, kSync, 1.0f);
    x.click(editor, centreOf(rectOf(kSync)));
    ASSERT_TRUE(callsEndWith(*ui, released(portOf(kSync))));
    ui->cleanup();  // an effect's writer has written everything by the time it goes
    EXPECT_EQ(testing_support::readFile(file), "the heard instance's\n");

    // The DSP's effect, the one the user hears, replaces it in that place.
    lv2host::Library dsp(BRAKVANE_LV2_BINARY);
    ASSERT_NE(dsp.descriptor(0), nullptr) << dsp.error();
    lv2host::UridMap map;
    const lv2host::Features features(map, true);
    {
        const lv2host::Instance heard(dsp.descriptor(0), 48000.0, features, BRAKVANE_LV2_BUNDLE);
        ASSERT_TRUE(heard.valid());
    }
    EXPECT_EQ(testing_support::readFile(file),
              "envelope =0;\nfFilterFreq =0;\nb0[0] =0;\nb1[0] =0;\nb2[0] =0;\nb3[0] =0;\n"
              "b4[0] =0;\n");
}

TEST_F(UiTest, AHostThatDestroysItsWindowBeforeCleanupKeepsRunning) {
    for (bool idleBetween : {false, true}) {
        const XWindow doomed = x.createParent(600, 20);
        auto ui = open(doomed);
        ASSERT_NE(editorOf(*ui), 0u);
        x.destroy(doomed);  // the UI's widget and the editor's window go with it
        ui->portEvent(portOf(kFreq), idleBetween ? 0.2f : 0.8f);
        if (idleBetween) ui->idle();
        ui->cleanup();  // an X error here would end the process
    }
    auto ui = open(parent);
    const XWindow editor = editorOf(*ui);
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(shows(*ui, editor, panelAfter({})), "");
}

TEST_F(UiTest, TwentyOpenAndCloseCyclesLeaveNoWindowAndNoConnection) {
    XClients clients;
    ASSERT_TRUE(clients.ok()) << "the server has no X-Resource extension";
    const int before = clients.count();
    for (int cycle = 0; cycle < 20; ++cycle) {
        auto ui = open(parent);
        ASSERT_NE(editorOf(*ui), 0u) << cycle;
        ASSERT_GT(clients.count(), before) << "the UI's connections are not counted";
        ui->portEvent(portOf(kMix), cycle / 20.0f);
        ui->idle();
        ui.reset();
        ASSERT_TRUE(x.children(parent).empty()) << cycle;
    }
    // Every window, image, context and pixmap the UI made lived on its own connections, which
    // the server frees with them.
    EXPECT_EQ(clients.settlesAt(before), before);
}
