// Counts the calls into the allocator (malloc, calloc, realloc, free and the aligned forms, and so
// operator new and delete) made on the calling thread between start and stop, whoever makes them:
// the test, the host library or the plug-in's binary. One implementation interposes the allocator
// in the test executable; under a sanitizer, which owns the allocator, its hooks count instead.
#pragma once

#include <cstddef>

namespace allocation {

struct Count {
    long calls = 0;      // allocations and frees
    size_t largest = 0;  // the largest single request, in bytes
};

// Why calls cannot be counted in this build, or null when they can.
const char* unavailable();
void start();
Count stop();

// Called by the counting backend for every allocation (its size) and free (0).
void note(size_t size);

}  // namespace allocation
