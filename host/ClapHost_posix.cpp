// The main loop on Linux: editors are embedded into X11 windows, and what they wait on is file
// descriptors (the X connection's), which the host's posix-fd-support takes and the loop polls.
#include <poll.h>

#include <algorithm>

#include "ClapHost.h"

namespace claphost {

const char* const Plugin::kWindowApi = CLAP_WINDOW_API_X11;

// The table is static, so the pointer handed out stays valid for as long as the process runs. Its
// lambdas capture nothing, which lets them serve as C function pointers; each finds its instance
// through the host's host_data.
const void* Plugin::descriptorSupport() {
    static const clap_host_posix_fd_support_t fds = {
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            Plugin& p = *of(h);
            // Recorded before the check below, so a refused registration shows in the log too; a
            // descriptor of -1 is logged as 4294967295.
            p.record(HostCall::registerFd, static_cast<uint32_t>(fd), flags);
            const bool known =
                std::any_of(p.fds_.begin(), p.fds_.end(), [&](const Fd& f) { return f.fd == fd; });
            if (fd < 0 || known) return false;
            p.fds_.push_back({fd, flags});
            return true;
        },
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            Plugin& p = *of(h);
            p.record(HostCall::modifyFd, static_cast<uint32_t>(fd), flags);
            for (Fd& f : p.fds_)
                if (f.fd == fd) {
                    f.flags = flags;
                    return true;
                }
            return false;
        },
        [](const clap_host_t* h, int fd) {
            Plugin& p = *of(h);
            p.record(HostCall::unregisterFd, static_cast<uint32_t>(fd));
            const size_t before = p.fds_.size();
            p.fds_.erase(std::remove_if(p.fds_.begin(), p.fds_.end(),
                                        [&](const Fd& f) { return f.fd == fd; }),
                         p.fds_.end());
            // The size shrinks only if the descriptor was registered, so an unknown one returns
            // false.
            return p.fds_.size() < before;
        }};
    return &fds;
}

void Plugin::wait(int milliseconds) {
    std::vector<pollfd> polled;
    // The loop below walks this copy, since on_fd may register or unregister descriptors and so
    // change fds_ under it. With none registered, poll just waits out the time.
    for (const Fd& f : fds_) {
        short events = 0;
        if (f.flags & CLAP_POSIX_FD_READ) events |= POLLIN;
        if (f.flags & CLAP_POSIX_FD_WRITE) events |= POLLOUT;
        polled.push_back({f.fd, events, 0});
    }
    poll(polled.data(), polled.size(), milliseconds);
    const auto* onFd =
        static_cast<const clap_plugin_posix_fd_support_t*>(extension(CLAP_EXT_POSIX_FD_SUPPORT));
    for (const pollfd& p : polled) {
        clap_posix_fd_flags_t flags = 0;
        if (p.revents & POLLIN) flags |= CLAP_POSIX_FD_READ;
        if (p.revents & POLLOUT) flags |= CLAP_POSIX_FD_WRITE;
        // poll reports these three even when neither reading nor writing was asked for.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= CLAP_POSIX_FD_ERROR;
        // An earlier on_fd in this same round may have unregistered this descriptor, which must
        // then not be reported.
        const bool registered =
            std::any_of(fds_.begin(), fds_.end(), [&](const Fd& f) { return f.fd == p.fd; });
        if (flags && registered && onFd) onFd->on_fd(plugin_, p.fd, flags);
    }
}

}  // namespace claphost
