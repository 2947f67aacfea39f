// Parameter changes from an "audio" thread while the user-interface thread opens, idles and
// closes the editor. Run under ThreadSanitizer in CI; here it also checks that no change is lost:
// once the other thread stops, every control shows what the effect holds.
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "AEffGUIEditor.h"
#include "CControl.h"
#include "CFrame.h"
#include "XHost.h"

using namespace editor_test;

namespace {

// Sets random parameters, valid indices and a few others, until stopped. Not kFreqAlt: it sets
// the cutoff that the Freq knob shows, but reaches the editor as index 3, which has no control,
// so the knob would rightly not follow.
class AudioThread {
public:
    template <typename Set>
    AudioThread(unsigned seed, Set set)
        : thread_([this, seed, set] {
              std::mt19937 random(seed);
              std::uniform_int_distribution<int32_t> index(-1, kNumParams);
              std::uniform_real_distribution<float> value(-0.2f, 1.2f);
              while (!stop_.load()) {
                  const int32_t i = index(random);
                  if (i == kFreqAlt) continue;
                  if (i != kSync || random() % 50 == 0)
                      set(i, value(random));  // sync writes a file
              }
          }) {}
    ~AudioThread() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An effect that lets a test act right after the user-interface thread has read a parameter.
class RacingVst : public MyVst {
public:
    RacingVst() : MyVst(vsthost::InProcessHost::callback) {}
    float getParameter(int32_t index) override {
        const float v = MyVst::getParameter(index);
        if (afterRead && std::this_thread::get_id() == uiThread) afterRead(index);
        return v;
    }
    std::function<void(int32_t)> afterRead;
    const std::thread::id uiThread = std::this_thread::get_id();
};

}  // namespace

TEST(EditorConcurrencyTest, AChangeThatLandsWhileOpenReadsTheValuesIsNotLost) {
    testing_support::TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    for (const layout::Control& c : layout::kControls) {
        RacingVst effect;
        effect.setParameter(c.tag, 0.25f);
        // Right after open has read the value, another thread changes it and is done.
        bool raced = false;
        effect.afterRead = [&](int32_t index) {
            if (index != c.tag || raced) return;
            raced = true;
            std::thread([&] { effect.setParameter(c.tag, 0.75f); }).join();
        };
        AEffect* e = effect.getAeffect();
        e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.0f);
        effect.afterRead = nullptr;
        ASSERT_TRUE(raced);
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
        CFrame* frame = static_cast<AEffGUIEditor*>(effect.getEditor())->getFrame();
        const float expected = c.tag == kBeat ? stepOfDivision(effect) : 0.75f;
        EXPECT_EQ(frame->getView(layout::rowOf(c.tag))->getValue(), expected) << c.tag;
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    }
}

TEST(EditorConcurrencyTest, ChangesFromAnotherThreadWhileTheEditorOpensIdlesAndCloses) {
    Effect fx;
    for (unsigned round = 0; round < 40; ++round) {
        AudioThread audio(round, [&](int32_t i, float v) { fx.effect().setParameter(i, v); });
        for (int k = 0; k < 3; ++k) {
            fx.open();
            fx.idle();
            fx.idle();
            if (k < 2) fx.close();
        }
        audio.stop();  // its last change may have come at any point of the open above
        fx.idle();
        for (const layout::Control& c : layout::kControls) {
            const float held = fx.effect().getParameter(c.tag);
            const float shown = fx.control(c.tag)->getValue();
            // Stepped if it changed since the open, as read by open if not. Beyond 0..1 the
            // knob's steps go on while the division stops at its ends: the knob's frame is the
            // same all the same.
            if (c.tag == kBeat)
                EXPECT_TRUE(frameOf(layout::Kind::Knob, shown) ==
                                frameOf(layout::Kind::Knob, stepOfDivision(fx.effect())) ||
                            shown == held)
                    << round << ": " << shown << " for " << held;
            else
                EXPECT_EQ(shown, held) << "round " << round << ", tag " << c.tag;
        }
        EXPECT_EQ(difference(fx.picture(), reference(fx.shownFrames())), "") << round;
        fx.close();
    }
}

TEST(EditorConcurrencyTest, ChangesFromAnotherThreadWithTheEditorInARealWindow) {
    XHost x;
    ASSERT_TRUE(x.ok()) << XServer::instance().error();
    testing_support::TempDir state;
    auto plugin = testing_support::loadPlugin(state.path());
    ASSERT_NE(plugin, nullptr);
    const XWindow parent = x.createParent(0, 0);
    {
        AudioThread audio(7, [&](int32_t i, float v) { plugin->setParameter(i, v); });
        for (int round = 0; round < 20; ++round) {
            ASSERT_TRUE(plugin->openEditor(XHost::handle(parent)));
            for (int k = 0; k < 3; ++k) plugin->idleEditor();
            plugin->closeEditor();
            EXPECT_TRUE(x.children(parent).empty()) << round;
        }
        ASSERT_TRUE(plugin->openEditor(XHost::handle(parent)));
        plugin->idleEditor();
    }
    plugin->setParameter(kBeat, 0.5f);  // a step: the same stepped or not

    // An effect in-process with the same values must look the same.
    Effect fx;
    fx.effect().setParameter(kSync, plugin->getParameter(kSync));  // first: it resets two others
    for (const layout::Control& c : layout::kControls)
        if (c.tag != kSync) fx.effect().setParameter(c.tag, plugin->getParameter(c.tag));
    fx.open();
    fx.idle();
    const Picture expected = fx.picture();
    std::vector<XWindow> children;
    ASSERT_TRUE(idleUntil(*plugin, [&] {
        children = x.children(parent);
        return children.size() == 1 && x.viewable(children[0]) &&
               difference(x.grab(children[0]), expected).empty();
    })) << (children.size() == 1 ? difference(x.grab(children[0]), expected) : "no window");
    plugin->closeEditor();
}
