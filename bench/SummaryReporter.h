// Google Benchmark's console output, followed by one table that sets every mode of the chain
// against the filter stage alone, against the third-party plug-in and against its speed goals.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Counter names set by every benchmark: time per stereo frame and speed as a multiple of real
// time (audio seconds per second), both rates over the benchmark's real time. In the "min" row
// of repetitions the speed counter is the slowest speed; the table takes both from the time.
extern const char* const kNsPerFrame;
extern const char* const kRealTime;
// The name of the statistic over repetitions that the table prefers, and its function.
extern const char* const kFastest;
double fastest(const std::vector<double>& values);

void countFrames(benchmark::State& state, double frames);

// One row of the table: a benchmark of the chain in one mode, and the goals it is held to
// (0 where a goal does not apply).
struct ModeRow {
    const char* benchmark;  // the registered name
    const char* mode;       // as the table shows it
    double minRealTime;     // at least this many times real time
    double maxFilterRatio;  // at most this many times the filter stage alone
    struct Versus {
        const char* benchmark;  // another row's benchmark that this one is held against
        double maxRatio;
    } versus[2];
};

// Colours the console output only on a terminal.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter(std::vector<ModeRow> rows, std::string filterStage, std::string thirdParty,
                    std::string thirdPartyLabel);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    // True when a benchmark stopped with an error (a plug-in that did not load, for instance).
    bool failed() const { return failed_; }

private:
    struct Result {
        double nsPerFrame = 0.0;
        int rank = -1;  // what it comes from: 0 a single run, 1 the median, 2 the fastest
    };
    const Result* find(const std::string& name) const;
    std::string modeOf(const std::string& benchmark) const;

    std::vector<ModeRow> rows_;
    std::string filterStage_, thirdParty_, thirdPartyLabel_;
    std::map<std::string, Result> results_;
    bool failed_ = false;
    bool fastestUsed_ = false;
};

}  // namespace bench
