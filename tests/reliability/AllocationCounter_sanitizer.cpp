// Under AddressSanitizer or ThreadSanitizer the runtime owns the allocator; it calls these hooks
// at every allocation and free of the process.
#include <cstddef>

#include "AllocationCounter.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*,
                                                                          size_t),
                                                         void (*onFree)(const volatile void*));

namespace {

void onMalloc(const volatile void*, size_t size) { allocation::note(size); }

void onFree(const volatile void*) { allocation::note(0); }

const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

namespace allocation {

const char* unavailable() {
    return installed ? nullptr : "the sanitizer's runtime took no more allocator hooks";
}

}  // namespace allocation
