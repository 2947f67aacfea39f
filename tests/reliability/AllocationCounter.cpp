#include "AllocationCounter.h"

namespace allocation {

namespace {

// Plain thread-locals of the executable: reading them allocates nothing.
thread_local bool counting = false;
thread_local Count counted;

}  // namespace

void note(size_t size) {
    if (!counting) return;
    ++counted.calls;
    if (size > counted.largest) counted.largest = size;
}

void start() {
    counted = Count{};
    counting = true;
}

Count stop() {
    counting = false;
    return counted;
}

}  // namespace allocation
