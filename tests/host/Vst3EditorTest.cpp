// The VST 3 host's editor and run loop: the view of a bundle we did not write embedded into an
// X11 window of our own display, its timers and sockets driven from the caller's loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "VirtualDisplay.h"
#include "Vst3Plugin.h"

// Xlib last: its macros (None, Status, Bool) would break the headers above.
#include <X11/Xlib.h>

// Present only under LeakSanitizer. The plug-in's view brings libraries of its own that keep
// what they allocate for the life of the process, after the module is gone: not ours to judge.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

using vst3host::HostCall;

// Allocations while it lives are not reported as leaks.
struct LeaksNotJudged {
    LeaksNotJudged() {
        if (__lsan_disable) __lsan_disable();
    }
    ~LeaksNotJudged() {
        if (__lsan_enable) __lsan_enable();
    }
};

// Our own handlers, counting their calls; one may unregister itself when called.
class Handler : public vst3host::HostObject<vst3host::Lifetime::shared, vst3::IEventHandler,
                                            vst3::ITimerHandler> {
public:
    explicit Handler(vst3host::RunLoop* loop = nullptr) : loop_(loop) {}
    void VST3_CALL onFDIsSet(vst3::FileDescriptor fd) override {
        ++fdCalls;
        char byte;
        if (read(fd, &byte, 1) != 1) ++fdCalls;
    }
    void VST3_CALL onTimer() override {
        ++timerCalls;
        if (loop_) loop_->unregisterTimer(this);
    }
    int fdCalls = 0, timerCalls = 0;

private:
    vst3host::RunLoop* loop_;
};

template <typename Condition>
bool turnUntil(vst3host::RunLoop& loop, Condition done) {
    for (int i = 0; i < 500 && !done(); ++i) loop.runOnce(10);
    return done();
}

TEST(Vst3RunLoopTest, CallsHandlersOfReadableDescriptorsAndDueTimers) {
    vst3host::CallLog log;
    auto loop = vst3host::Ref<vst3host::RunLoop>::adopt(new vst3host::RunLoop(log));
    auto handler = vst3host::Ref<Handler>::adopt(new Handler);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(loop->registerEventHandler(handler.get(), pipeEnds[0]), vst3::kResultOk);
    ASSERT_EQ(loop->registerTimer(handler.get(), 5), vst3::kResultOk);
    EXPECT_EQ(handler->references(), 3u);  // ours and one for each registration

    loop->runOnce(0);
    EXPECT_EQ(handler->fdCalls, 0);  // nothing to read yet
    ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
    EXPECT_TRUE(turnUntil(*loop, [&] { return handler->fdCalls == 1; }));
    EXPECT_TRUE(turnUntil(*loop, [&] { return handler->timerCalls >= 2; }));  // again and again

    EXPECT_EQ(loop->unregisterTimer(handler.get()), vst3::kResultOk);
    EXPECT_EQ(loop->unregisterEventHandler(handler.get()), vst3::kResultOk);
    EXPECT_EQ(loop->unregisterTimer(handler.get()), vst3::kInvalidArgument);
    EXPECT_EQ(loop->handlers(), 0u);
    EXPECT_EQ(handler->references(), 1u);
    const int calls = handler->timerCalls;
    loop->runOnce(20);
    EXPECT_EQ(handler->timerCalls, calls);

    // A timer that unregisters itself while called is called once and released.
    auto once = vst3host::Ref<Handler>::adopt(new Handler(loop.get()));
    loop->registerTimer(once.get(), 1);
    EXPECT_TRUE(turnUntil(*loop, [&] { return once->timerCalls > 0; }));
    loop->runOnce(5);
    EXPECT_EQ(once->timerCalls, 1);
    EXPECT_EQ(once->references(), 1u);
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    const auto calls_ = log.calls();
    ASSERT_FALSE(calls_.empty());
    EXPECT_EQ(calls_[0].kind, HostCall::registerEventHandler);
    EXPECT_EQ(calls_[1].kind, HostCall::registerTimer);
    EXPECT_EQ(calls_[1].id, 5u);
}

TEST(Vst3EditorTest, EmbedsTheViewIntoAnX11WindowAndTakesItAwayOnClose) {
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
        auto plugin = vst3host::Plugin::load(THIRD_PARTY_VST3_EQ, &error);
        ASSERT_NE(plugin, nullptr) << error;
        ASSERT_TRUE(plugin->openEditor(reinterpret_cast<void*>(parent), &error)) << error;
        const auto size = plugin->editorSize();
        ASSERT_TRUE(size);
        EXPECT_GT(size->right - size->left, 0);
        EXPECT_GT(size->bottom - size->top, 0);
        EXPECT_TRUE(turnUntil(plugin->runLoop(), [&] { return children() == 1; }));
        // The view runs on our loop: it registered its timer there.
        bool timer = false;
        for (const HostCall& c : plugin->calls())
            timer = timer || c.kind == HostCall::registerTimer;
        EXPECT_TRUE(timer);
        plugin->closeEditor();
        EXPECT_EQ(plugin->view(), nullptr);
        EXPECT_EQ(plugin->runLoop().handlers(), 0u);
        EXPECT_TRUE(turnUntil(plugin->runLoop(), [&] { return children() == 0; }));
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
