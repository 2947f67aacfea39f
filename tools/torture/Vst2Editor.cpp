// The VST 2 editor in a real X11 parent window, as a Linux host embeds it.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "HostWindow.h"
#include "Vst2Scenarios.h"

namespace torture {

namespace {

// Random parameter changes in 0..1 from another thread while it lives.
class ParameterChanger {
public:
    explicit ParameterChanger(vsthost::Plugin& p)
        : thread_([this, &p] {
              std::mt19937 random(3);
              std::uniform_real_distribution<float> value(0.0f, 1.0f);
              const int32_t n = p.numParams();
              while (!stop_ && n > 0) {
                  p.setParameter(int32_t(random() % uint32_t(n)), value(random));
                  // The pause limits this to at most about 5000 changes a second, so the thread
                  // does not take a whole core from the editor.
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    // Waits for the thread, so no change reaches the plug-in after this object is gone. The
    // plug-in must outlive it.
    ~ParameterChanger() {
        stop_ = true;
        thread_.join();
    }

private:
    // Must stay declared before thread_: members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

void editorCallOrder(Context& c) {
    if (!vst2Info(c).hasEditor()) {
        c.report.note("no editor");
        // A display is optional here: without one the request goes out with a null parent, and the
        // answer must be 0 all the same.
        std::unique_ptr<HostWindow> window;
        if (std::getenv("DISPLAY")) window.reset(new HostWindow);
        void* parent = window && window->ok() ? window->parent() : nullptr;
        Vst2Rig* rig = vst2Rig(c);
        if (!rig) return;
        vsthost::Plugin& p = rig->plugin();
        c.report.expect(p.dispatch(effEditOpen, 0, 0, parent) == 0,
                        "effEditOpen answered non-zero without an editor");
        p.closeEditor();
        p.idleEditor();
        c.expectOk(rig->run(4, 512, sine(0.25f)), "after the editor requests");
        return;
    }
    HostWindow window;
    if (!window.ok()) return void(c.report.fail("no X display to open the editor in"));
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    p.closeEditor();  // close without open
    p.idleEditor();   // idle without open
    p.openEditor(window.parent());
    p.openEditor(window.parent());  // open twice
    for (int i = 0; i < 5; ++i) p.idleEditor();
    p.closeEditor();
    p.closeEditor();  // close twice
    if (!c.expectOk(rig->run(4, 512, sine(0.25f)), "after the editor requests")) return;

    // Counted after the odd calls, so that the last check judges only the clean open and close.
    const int before = window.children();
    c.report.expect(p.openEditor(window.parent()), "effEditOpen answered 0 after the odd calls");
    // The result is not used: this gives the window time to appear before the close, and
    // editorOpenClose is where a missing window fails.
    window.waitFor([&](int n) { return n > before; }, [&] { p.idleEditor(); });
    p.closeEditor();
    c.report.expect(window.waitFor([&](int n) { return n == before; }),
                    "a clean open and close after the odd calls left a window in the parent");
}

void editorOpenClose(Context& c) {
    if (!vst2Info(c).hasEditor()) return c.report.note("no editor");
    HostWindow window;
    if (!window.ok()) return void(c.report.fail("no X display to open the editor in"));
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    // Declared after the window and the rig, so on every return it is destroyed first and the
    // parameter changes stop before the window goes.
    ParameterChanger changer(p);
    for (int round = 1; round <= 100; ++round) {
        const std::string when = "open " + std::to_string(round);
        ERect rect{};
        // A request that is not answered passes; only a rectangle that was given has to have a
        // width and a height.
        if (p.editorRect(&rect) && !(rect.right > rect.left && rect.bottom > rect.top))
            return void(c.report.fail(when + ": effEditGetRect gave an empty rectangle"));
        if (!p.openEditor(window.parent())) return void(c.report.fail(when + ": answered 0"));
        if (!window.waitFor([](int n) { return n > 0; }, [&] { p.idleEditor(); }))
            return void(c.report.fail(when + ": no window appeared inside the parent"));
        p.idleEditor();
        p.closeEditor();
        // The parent must be empty again before the next round, or a window left over would pass
        // for the newly opened one.
        if (!window.waitFor([](int n) { return n == 0; }))
            return void(c.report.fail(when + ": a window was left in the parent after close"));
    }
}

}  // namespace torture
