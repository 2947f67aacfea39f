// The calling thread's floating-point control word, as a host reads it around a plug-in's call
// to see that the plug-in put back what it found: flush-to-zero, denormals-are-zero, rounding
// and exception masks. MXCSR on x86, FPCR on aarch64.
#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86_FP)
#include <xmmintrin.h>
#endif

namespace vsthost {

inline uint64_t floatControlWord() {
#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86_FP)
    return _mm_getcsr();
#elif defined(__aarch64__)
    uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
#else
#error "no floating-point control word known for this processor"
#endif
}

}  // namespace vsthost
