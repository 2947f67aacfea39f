/*
 * Gathers a render's peak and full-scale count and puts them into words. measure adds to what is
 * already there, so one Levels can take a render block by block; add then joins the results of
 * several.
 */
#include "Levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace render {

void Levels::measure(const float* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const double magnitude = std::fabs(samples[i]);
        if (magnitude > peak) peak = magnitude;  // not-a-number never is
        if (magnitude >= 1.0) ++fullScale;
    }
}

// clipped and bits stay as they are: they describe a single file.
void Levels::add(const Levels& other) {
    peak = std::max(peak, other.peak);
    fullScale += other.fullScale;
}

std::string decibelsText(double peak) {
    // Catches 0, whose logarithm is minus infinity, and not-a-number.
    if (!(peak > 0.0)) return "-inf dBFS";
    char text[32];
    const double db = 20.0 * std::log10(peak);
    // A peak of 2 gives +6.02; exactly 1 gives 0.00, unsigned.
    std::snprintf(text, sizeof text, db > 0.0 ? "%+.2f dBFS" : "%.2f dBFS", db);
    return text;
}

std::string levelsText(const Levels& levels) {
    return "peak " + decibelsText(levels.peak) + ", " + std::to_string(levels.fullScale) +
           (levels.fullScale == 1 ? " sample" : " samples") + " at or beyond full scale";
}

void warnOfClipping(const std::string& path, const Levels& levels) {
    if (levels.clipped == 0) return;
    // Keeps earlier summary lines ahead of the warning when both streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "brakvane-render: warning: %s: %lld %s clipped to the %d-bit range (peak %s); "
                 "lower the level or write floating point\n",
                 path.c_str(), static_cast<long long>(levels.clipped),
                 levels.clipped == 1 ? "sample" : "samples", levels.bits,
                 decibelsText(levels.peak).c_str());
}

}  // namespace render
