#include "Interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace render {

namespace {

volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t readFd = -1, nullFd = -1;

void onSignal(int signal) {
    const int saved = errno;
    caught = signal;
    if (readFd >= 0 && nullFd >= 0) dup2(nullFd, readFd);  // async-signal-safe
    errno = saved;
}

}  // namespace

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write into a full pipe or an open of a FIFO returns EINTR instead.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool interrupted() { return caught != 0; }

ExitCode interruptionCode() {
    switch (caught) {
        case SIGHUP: return kExitHangUp;
        case SIGTERM: return kExitTerminated;
        default: return kExitInterrupted;
    }
}

void endReadsOnInterrupt(int fd) {
    if (nullFd < 0) nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    readFd = fd;
}

}  // namespace render
