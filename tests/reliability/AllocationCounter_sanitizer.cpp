// Under AddressSanitizer or ThreadSanitizer the runtime owns the allocator; it calls these hooks
// at every allocation and free of the process.
#include <cstddef>

#include "AllocationCounter.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*,
                                                                          size_t),
                                                         void (*onFree)(const volatile void*));

namespace {

thread_local bool counting = false;
thread_local allocation::Count counted;

void onMalloc(const volatile void*, size_t size) {
    if (!counting) return;
    ++counted.calls;
    if (size > counted.largest) counted.largest = size;
}

void onFree(const volatile void*) {
    if (counting) ++counted.calls;
}

const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

namespace allocation {

const char* unavailable() {
    return installed ? nullptr : "the sanitizer's runtime took no more allocator hooks";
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
