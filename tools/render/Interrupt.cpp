#include "Interrupt.h"

#include <csignal>
#include <initializer_list>

namespace render {

namespace {

volatile std::sig_atomic_t caught = 0;

void onSignal(int) { caught = 1; }

}  // namespace

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

bool interrupted() { return caught != 0; }

}  // namespace render
