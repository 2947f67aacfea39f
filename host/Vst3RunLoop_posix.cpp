// The run loop on Linux: views are embedded into X11 windows, and what they wait on is file
// descriptors (the X connection's), which the loop polls.
#include <poll.h>

#include <algorithm>

#include "Vst3Plugin.h"

namespace vst3host {

using namespace vst3;

const char* const RunLoop::kPlatformType = kPlatformTypeX11EmbedWindowID;

tresult RunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor fd) {
    if (!handler || fd < 0) return kInvalidArgument;
    log_.record({HostCall::registerEventHandler, static_cast<uint32_t>(fd)});
    fds_.push_back({Ref<IEventHandler>::share(handler), fd});
    return kResultOk;
}

void RunLoop::dispatch(int milliseconds) {
    std::vector<pollfd> polled;
    for (const Fd& f : fds_) polled.push_back({f.fd, POLLIN, 0});
    poll(polled.data(), polled.size(), milliseconds);
    // Handlers may unregister themselves or others while called: call from a copy, and only
    // those still registered.
    const std::vector<Fd> fds = fds_;
    for (size_t i = 0; i < polled.size(); ++i) {
        if (!(polled[i].revents & (POLLIN | POLLHUP))) continue;
        const bool registered = std::any_of(fds_.begin(), fds_.end(), [&](const Fd& f) {
            return f.handler.get() == fds[i].handler.get();
        });
        if (registered) fds[i].handler->onFDIsSet(fds[i].fd);
    }
}

}  // namespace vst3host
