// The allocator's entry points, defined in the executable: the dynamic linker binds every
// library's calls (the plug-in's, libstdc++'s) to these, which count and hand on to glibc.
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "AllocationCounter.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

using allocation::note;

extern "C" {

void* malloc(size_t size) {
    note(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    note(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
    note(size);
    return __libc_realloc(pointer, size);
}

void free(void* pointer) {
    if (pointer) note(0);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) {
    note(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    note(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    note(size);
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *result = p;
    return 0;
}

}  // extern "C"

namespace allocation {

const char* unavailable() { return nullptr; }

}  // namespace allocation
