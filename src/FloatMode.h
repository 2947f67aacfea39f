// How the chain's arithmetic meets the processor: flush-to-zero for the span of a block, and a
// pair of doubles, one per channel, for arithmetic written once for both channels.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "SaturatingCast.h"

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86_FP)
#include <xmmintrin.h>

// Flush-to-zero and denormals-are-zero for the span of a block: subnormal numbers cost some
// processors tens of times the normal work. The host's mode is restored afterwards.
class DenormalsOff {
public:
    DenormalsOff() : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero); }
    ~DenormalsOff() { _mm_setcsr(saved); }
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved;
};
#elif defined(__aarch64__)
// The same for the span of a block on 64-bit ARM: FPCR's flush-to-zero bit, which treats
// subnormal operands and results as zero alike.
class DenormalsOff {
public:
    DenormalsOff() : saved(controlRegister()) { setControlRegister(saved | kFlushToZero); }
    ~DenormalsOff() { setControlRegister(saved); }
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;

private:
    static uint64_t controlRegister() {
        uint64_t fpcr;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
        return fpcr;
    }
    static void setControlRegister(uint64_t fpcr) {
        __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
    }
    static constexpr uint64_t kFlushToZero = uint64_t(1) << 24;
    uint64_t saved;
};
#else
class DenormalsOff {};
#endif

// An operation on numbers that has no number for its result (0 * inf, inf - inf) gives the
// processor's default NaN, and the chain passes it on to the output where a host sends infinite
// samples. x86's has the sign bit set; other processors' (aarch64's among them) has it clear. So
// elsewhere an output sample that is a NaN although none of the values it was made from is one
// is given x86's bits, and every processor writes the same. This happens once the sample is
// stored: within arithmetic the compiler is free to change the sign of a NaN (a + -b is a - b).
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
inline void nanAsOnX86(float*, bool /*fromNaN*/) {}
#else
inline void nanAsOnX86(float* sample, bool fromNaN) {
    if (std::isnan(*sample) && !fromNaN) *sample = -std::numeric_limits<float>::quiet_NaN();
}
#endif

// The same operations on one double, for arithmetic written once for one channel or both.
inline double roundedToFloat(double a) { return static_cast<float>(a); }
inline double magnitude(double a) { return std::fabs(a); }
inline double notAbove(double a, double limit) { return a > limit ? limit : a; }
inline double notBelow(double a, double limit) { return a < limit ? limit : a; }
inline bool finiteFloatSum(double a, double b, double c, double d, double e) {
    return std::isfinite(float(a) + float(b) + float(c) + float(d) + float(e));
}
inline double zeroWhere(bool m, double a) { return m ? 0.0 : a; }
inline double keepWhere(bool m, double a) { return m ? a : 0.0; }
inline bool allOf(bool m) { return m; }

// Two doubles, the left channel's and the right channel's, with comparisons that give a mask per
// channel. The portable pair is plain C++; the SSE2 pair holds both in one register, so that both
// channels take one instruction. Their results are the same, bit for bit; both are built
// everywhere SSE2 is, so the portable one that other processors run (aarch64 among them) is
// tested against it.
class PortablePair {
public:
    PortablePair() : l(0.0), r(0.0) {}
    PortablePair(double left, double right) : l(left), r(right) {}
    explicit PortablePair(double both) : l(both), r(both) {}

    static PortablePair load(const float* left, const float* right) {
        const float l = *left;
        return {l, *right};
    }
    void store(float* left, float* right) const {
        *left = static_cast<float>(l);
        *right = static_cast<float>(r);
    }
    double left() const { return l; }
    double right() const { return r; }

    friend PortablePair operator+(PortablePair a, PortablePair b) { return {a.l + b.l, a.r + b.r}; }
    friend PortablePair operator-(PortablePair a, PortablePair b) { return {a.l - b.l, a.r - b.r}; }
    friend PortablePair operator*(PortablePair a, PortablePair b) { return {a.l * b.l, a.r * b.r}; }
    friend PortablePair operator/(PortablePair a, PortablePair b) { return {a.l / b.l, a.r / b.r}; }

    friend PortablePair roundedToFloat(PortablePair a) {
        return {static_cast<float>(a.l), static_cast<float>(a.r)};
    }
    friend PortablePair magnitude(PortablePair a) { return {std::fabs(a.l), std::fabs(a.r)}; }
    friend PortablePair notAbove(PortablePair a, PortablePair limit) {
        return {a.l > limit.l ? limit.l : a.l, a.r > limit.r ? limit.r : a.r};
    }
    friend PortablePair notBelow(PortablePair a, PortablePair limit) {
        return {a.l < limit.l ? limit.l : a.l, a.r < limit.r ? limit.r : a.r};
    }
    friend PortablePair truncatedToInt(PortablePair a, int32_t keep) {
        return {double(truncToInt(a.l) & keep), double(truncToInt(a.r) & keep)};
    }

    struct Mask {
        friend bool allOf(Mask a) { return a.l && a.r; }
        bool l, r;
    };
    friend Mask operator<(PortablePair a, PortablePair b) { return {a.l < b.l, a.r < b.r}; }
    friend Mask operator>(PortablePair a, PortablePair b) { return {a.l > b.l, a.r > b.r}; }
    friend Mask notFinite(PortablePair a) { return {!std::isfinite(a.l), !std::isfinite(a.r)}; }
    friend Mask finiteFloatSum(PortablePair a, PortablePair b, PortablePair c, PortablePair d,
                               PortablePair e) {
        return {finiteFloatSum(a.l, b.l, c.l, d.l, e.l), finiteFloatSum(a.r, b.r, c.r, d.r, e.r)};
    }
    friend PortablePair select(Mask m, PortablePair a, PortablePair b) {
        return {m.l ? a.l : b.l, m.r ? a.r : b.r};
    }
    friend PortablePair zeroWhere(Mask m, PortablePair a) {
        return {m.l ? 0.0 : a.l, m.r ? 0.0 : a.r};
    }
    friend PortablePair keepWhere(Mask m, PortablePair a) {
        return {m.l ? a.l : 0.0, m.r ? a.r : 0.0};
    }

private:
    double l, r;
};

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>

class SsePair {
public:
    SsePair() : v(_mm_setzero_pd()) {}
    SsePair(double left, double right) : v(_mm_set_pd(right, left)) {}
    explicit SsePair(double both) : v(_mm_set1_pd(both)) {}

    // Two floats, read left first.
    static SsePair load(const float* left, const float* right) {
        const __m128 l = _mm_load_ss(left);
        return _mm_cvtps_pd(_mm_unpacklo_ps(l, _mm_load_ss(right)));
    }
    // Each value rounded to float, written left first.
    void store(float* left, float* right) const {
        const __m128 f = _mm_cvtpd_ps(v);
        _mm_store_ss(left, f);
        _mm_store_ss(right, _mm_shuffle_ps(f, f, 1));
    }
    double left() const { return _mm_cvtsd_f64(v); }
    double right() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

    friend SsePair operator+(SsePair a, SsePair b) { return _mm_add_pd(a.v, b.v); }
    friend SsePair operator-(SsePair a, SsePair b) { return _mm_sub_pd(a.v, b.v); }
    friend SsePair operator*(SsePair a, SsePair b) { return _mm_mul_pd(a.v, b.v); }
    friend SsePair operator/(SsePair a, SsePair b) { return _mm_div_pd(a.v, b.v); }

    // Each value as a float variable holds it.
    friend SsePair roundedToFloat(SsePair a) { return _mm_cvtps_pd(_mm_cvtpd_ps(a.v)); }
    friend SsePair magnitude(SsePair a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a.v); }
    // a, or limit where a lies above (below) it; a value that is not a number stays.
    friend SsePair notAbove(SsePair a, SsePair limit) { return _mm_min_pd(limit.v, a.v); }
    friend SsePair notBelow(SsePair a, SsePair limit) { return _mm_max_pd(limit.v, a.v); }
    // Each value truncated to an int32 as truncToInt does, with only the bits of keep left.
    friend SsePair truncatedToInt(SsePair a, int32_t keep) {
        __m128i q = _mm_cvttpd_epi32(a.v);  // INT32_MIN where out of range or not a number
        const __m128i high = lowLanes(_mm_cmpge_pd(a.v, _mm_set1_pd(2147483648.0)));
        const __m128i nan = lowLanes(_mm_cmpunord_pd(a.v, a.v));
        q = _mm_andnot_si128(nan, _mm_xor_si128(q, high));
        return _mm_cvtepi32_pd(_mm_and_si128(q, _mm_set1_epi32(keep)));
    }

    struct Mask {
        Mask(__m128d m) : m(m) {}
        friend bool allOf(Mask a) { return _mm_movemask_pd(a.m) == 3; }
        __m128d m;
    };
    friend Mask operator<(SsePair a, SsePair b) { return _mm_cmplt_pd(a.v, b.v); }
    friend Mask operator>(SsePair a, SsePair b) { return _mm_cmpgt_pd(a.v, b.v); }
    // Infinite or not a number.
    friend Mask notFinite(SsePair a) {
        return _mm_cmpnlt_pd(magnitude(a).v, _mm_set1_pd(HUGE_VAL));
    }
    // Whether a + b + c + d + e of floats held in doubles, added as floats, is finite.
    friend Mask finiteFloatSum(SsePair a, SsePair b, SsePair c, SsePair d, SsePair e) {
        const __m128 sum = _mm_add_ps(
            _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_cvtpd_ps(a.v), _mm_cvtpd_ps(b.v)), _mm_cvtpd_ps(c.v)),
                _mm_cvtpd_ps(d.v)),
            _mm_cvtpd_ps(e.v));
        const __m128 finite =
            _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), sum), _mm_set1_ps(HUGE_VALF));
        return _mm_castps_pd(_mm_unpacklo_ps(finite, finite));
    }
    friend SsePair select(Mask m, SsePair a, SsePair b) {
        return _mm_or_pd(_mm_and_pd(m.m, a.v), _mm_andnot_pd(m.m, b.v));
    }
    friend SsePair zeroWhere(Mask m, SsePair a) { return _mm_andnot_pd(m.m, a.v); }
    friend SsePair keepWhere(Mask m, SsePair a) { return _mm_and_pd(m.m, a.v); }

private:
    SsePair(__m128d v) : v(v) {}
    // The two 64-bit lanes of a mask as the two low 32-bit lanes.
    static __m128i lowLanes(__m128d m) {
        return _mm_shuffle_epi32(_mm_castpd_si128(m), _MM_SHUFFLE(3, 1, 2, 0));
    }
    __m128d v;
};

using DoublePair = SsePair;
#else
using DoublePair = PortablePair;
#endif
