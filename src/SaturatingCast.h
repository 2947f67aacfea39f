// Conversions to integers that truncate toward zero like a cast, but saturate where a cast would
// be undefined: NaN gives 0, values beyond the range give its ends.
#pragma once

#include <cstdint>

inline int32_t truncToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

inline uint32_t truncToUnsigned(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(x);
}
