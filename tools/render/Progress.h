// A one-line progress bar on standard error, only when it is a terminal and only once the work
// has taken more than a moment. Updating it does not allocate.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "Levels.h"

namespace render {

class Progress {
public:
    explicit Progress(bool enabled);  // also off when standard error is not a terminal

    void start(const std::string& label, int64_t totalFrames);
    void update(int64_t doneFrames);
    void finish();  // clears the line

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool shown_ = false;
    std::string label_;
    int64_t total_ = 0;
    Clock::time_point started_, drawn_;
};

// The summary line of one render, on standard output.
void printSummary(const std::string& path, int64_t frames, int rate, double seconds,
                  const Levels& levels);

}  // namespace render
