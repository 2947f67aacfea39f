#include "Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace render {

namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(300);  // short work shows no bar
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

}  // namespace

Progress::Progress(bool enabled) : enabled_(enabled && isatty(STDERR_FILENO)) {}

void Progress::start(const std::string& label, int64_t totalFrames) {
    label_ = label;
    total_ = totalFrames;
    shown_ = false;
    started_ = drawn_ = Clock::now();
}

void Progress::update(int64_t doneFrames) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - started_ < kQuietStart || now - drawn_ < kRedraw) return;
    drawn_ = now;
    shown_ = true;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    if (total_ <= 0) {  // a stream of unknown length: how far, not what part
        std::fprintf(stderr, "\r\033[K%s  %lld frames  %.1f s", label_.c_str(),
                     static_cast<long long>(doneFrames), elapsed);
        std::fflush(stderr);
        return;
    }
    const double fraction =
        std::min(1.0, static_cast<double>(doneFrames) / static_cast<double>(total_));
    char bar[kBarWidth + 1];
    const int filled = static_cast<int>(fraction * kBarWidth);
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = 0;
    std::fprintf(stderr, "\r\033[K%s [%s] %3d%%  %.1f s", label_.c_str(), bar,
                 static_cast<int>(fraction * 100.0), elapsed);
    std::fflush(stderr);
}

void Progress::finish() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

void printSummary(const std::string& path, int64_t frames, int rate, double seconds,
                  const Levels& levels) {
    const double audio = rate > 0 ? static_cast<double>(frames) / rate : 0.0;
    std::printf("%s: %lld frames, %.2f s of audio in %.2f s, %.0f\u00d7 real time, %s\n",
                path.c_str(), static_cast<long long>(frames), audio, seconds,
                audio / std::max(seconds, 1e-6), levelsText(levels).c_str());
    std::fflush(stdout);
}

}  // namespace render
