/*
 * Drives the view's idle calls from the host's run loop, through a timer and, where possible, a
 * watch on the editor's connection. Both end in one counted Handler, which HostRunLoop registers,
 * and on destruction unregisters, detaches from the client and releases.
 */
#include "Unknown.h"
#include "ViewLoop.h"
#include "Vst3View.h"

namespace vst3plugin {

using namespace vst3;

const char* const ViewLoop::kPlatformType = kPlatformTypeX11EmbedWindowID;

namespace {

// The handler the host's run loop holds: counted, since the loop may hold it a little longer
// than the view, and then calling nobody.
class Handler final : public ITimerHandler, public IEventHandler {
public:
    explicit Handler(ViewLoop::Client& client) : client_(&client) {}

    tresult VST3_CALL queryInterface(const TUID iid, void** obj) override {
        // FUnknown is reached through ITimerHandler because both bases derive from it, and a
        // direct conversion would be ambiguous.
        return offered(offer<FUnknown, ITimerHandler>(iid, this, obj) ||
                           offer<ITimerHandler>(iid, this, obj) ||
                           offer<IEventHandler>(iid, this, obj),
                       obj);
    }
    uint32_t VST3_CALL addRef() override { return refs_.add(); }
    uint32_t VST3_CALL release() override {
        const uint32_t left = refs_.drop();
        if (left == 0) delete this;
        return left;
    }
    void VST3_CALL onTimer() override {
        if (client_) client_->idle();
    }
    void VST3_CALL onFDIsSet(FileDescriptor) override {
        if (client_) client_->idle();
    }
    void detach() { client_ = nullptr; }

private:
    ~Handler() = default;
    RefCount refs_;
    ViewLoop::Client* client_;
};

// The pointer returned carries the reference queryInterface added; HostRunLoop's destructor gives
// it back.
IRunLoop* runLoopOf(FUnknown* source) {
    void* obj = nullptr;
    if (!source || source->queryInterface(IRunLoop::iid.bytes, &obj) != kResultOk) return nullptr;
    return static_cast<IRunLoop*>(obj);
}

class HostRunLoop final : public ViewLoop {
public:
    HostRunLoop(IRunLoop* loop, Handler* handler) : loop_(loop), handler_(handler) {}
    ~HostRunLoop() override {
        loop_->unregisterTimer(handler_);
        if (watching_) loop_->unregisterEventHandler(handler_);
        // Detaching precedes the release, which may delete the handler. If the host still holds a
        // reference, a late call then finds a null client and does nothing. The loop's own
        // reference is dropped last, as the unregister calls above need it.
        handler_->detach();
        handler_->release();
        loop_->release();
    }
    bool start(int connection) {
        if (loop_->registerTimer(handler_, kIntervalMs) != kResultOk) return false;
        // The timer is required but the watch is optional: without it, waiting events are picked
        // up at the next tick, nominally 16 ms apart. A connection of 0 is valid, a negative one
        // is skipped.
        watching_ =
            connection >= 0 && loop_->registerEventHandler(handler_, connection) == kResultOk;
        return true;
    }

private:
    IRunLoop* const loop_;
    Handler* const handler_;
    bool watching_ = false;
};

}  // namespace

std::unique_ptr<ViewLoop> ViewLoop::start(Client& client, FUnknown* frame, FUnknown* context,
                                          int connection) {
    IRunLoop* loop = runLoopOf(frame);
    if (!loop) loop = runLoopOf(context);
    if (!loop) return nullptr;
    // The handler's initial reference passes to HostRunLoop, so a failed start below releases both
    // handler and loop as hostLoop goes.
    auto* handler = new Handler(client);
    auto hostLoop = std::make_unique<HostRunLoop>(loop, handler);
    if (!hostLoop->start(connection)) return nullptr;
    return hostLoop;
}

}  // namespace vst3plugin
