/*
 * Turns benchmark timings into one closing table of speeds, ratios and goals. A benchmark passes
 * its frame total to countFrames, which attaches rate counters. As results arrive, ReportRuns
 * passes them to the console output and keeps the best-ranked time per benchmark in results_.
 * Finalize runs after the last of them, because its ratios need the times of other benchmarks,
 * whatever order they ran in. A missed goal is only printed and counted; failed_ changes only when
 * a run reports an error.
 */
#include "SummaryReporter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "BenchInput.h"

namespace bench {

// The extern declarations in the header give these constants external linkage; a namespace-scope
// const without one would be private to this source.
const char* const kNsPerFrame = "time_per_frame";
const char* const kRealTime = "x_realtime";
const char* const kFastest = "min";

double fastest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Call it after the timing loop with the total over all iterations: 1000 iterations of 512 frames
// are 512000. If they took 0.0128 s, the inverted rate is 25e-9 s per frame.
void countFrames(benchmark::State& state, double frames) {
    using benchmark::Counter;
    // An inverted rate is seconds per frame; the table shows it in nanoseconds.
    state.counters[kNsPerFrame] = Counter(frames, Counter::kIsRate | Counter::kInvert);
    state.counters[kRealTime] = Counter(frames / kSampleRate, Counter::kIsRate);
}

// The rows are moved in, but their names remain pointers to the caller's text, which must outlive
// Finalize.
SummaryReporter::SummaryReporter(std::vector<ModeRow> rows, std::string filterStage,
                                 std::string thirdParty, std::string thirdPartyLabel)
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular),
      rows_(std::move(rows)),
      filterStage_(std::move(filterStage)),
      thirdParty_(std::move(thirdParty)),
      thirdPartyLabel_(std::move(thirdPartyLabel)) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) {
            failed_ = true;
            continue;
        }
        // Over repetitions the fastest one is the code's own cost on a shared machine, where
        // other work only ever adds time; without a minimum the median, else the single run.
        int rank = 0;
        // Other aggregates, such as the mean or the standard deviation, get -1 and are dropped
        // below.
        if (run.run_type == Run::RT_Aggregate)
            rank = run.aggregate_name == kFastest ? 2 : run.aggregate_name == "median" ? 1 : -1;
        const auto ns = run.counters.find(kNsPerFrame);
        if (rank < 0 || ns == run.counters.end()) continue;
        // The key is the bare registered name, without suffixes such as the real-time one, so it
        // matches ModeRow::benchmark. A new entry starts at rank -1, so the first usable run
        // always replaces it.
        Result& r = results_[run.run_name.function_name];
        // Equal ranks pass, so among single runs the last one stays until a median or minimum
        // replaces it.
        if (rank < r.rank) continue;
        r = {ns->second.value * 1e9, rank};
        if (rank == 2) fastestUsed_ = true;
    }
}

std::string SummaryReporter::modeOf(const std::string& benchmark) const {
    for (const ModeRow& row : rows_)
        if (benchmark == row.benchmark) return row.mode;
    return benchmark;
}

// Null means that no usable time was recorded; callers show that as a dash or "not run".
const SummaryReporter::Result* SummaryReporter::find(const std::string& name) const {
    const auto it = results_.find(name);
    return it == results_.end() ? nullptr : &it->second;
}

namespace {

std::string number(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A number, or a dash where there is none.
std::string cell(const char* format, const double* value) {
    return value ? number(format, *value) : "-";
}

void printRow(std::ostream& out, const std::string& mode, const std::string& ns,
              const std::string& realTime, const std::string& filter, const std::string& other,
              const std::string& notes) {
    // The notes bypass this buffer because several goals joined together can outgrow it; snprintf
    // would cut them off.
    char cells[128];
    std::snprintf(cells, sizeof cells, "%-20s %10s %12s %10s %12s", mode.c_str(), ns.c_str(),
                  realTime.c_str(), filter.c_str(), other.c_str());
    out << cells << (notes.empty() ? "" : "  ") << notes << '\n';
}

}  // namespace

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    const Result* filter = find(filterStage_);
    const Result* other = find(thirdParty_);

    out << "\nSignal chain, stereo, 44100 Hz, blocks of " << kBlockFrames
        << " (real time: " << number("%.1f", kNsPerRealFrame) << " ns per frame); "
        << (fastestUsed_ ? "the fastest of the repetitions" : "one run, or the median") << "\n";
    printRow(out, "mode", "ns/frame", "x real time", "/ filter", thirdPartyLabel_ + "/ours",
             "goals");
    int met = 0, missed = 0;
    for (const ModeRow& row : rows_) {
        const Result* r = find(row.benchmark);
        if (!r) {
            printRow(out, row.mode, "-", "-", "-", "-", "not run");
            continue;
        }
        // At 25 ns per frame this gives 22675.7 / 25, about 907 times real time.
        const double realTime = kNsPerRealFrame / r->nsPerFrame;
        std::string goals;
        auto add = [&goals](const std::string& text) {
            goals += (goals.empty() ? "" : "; ") + text;
        };
        // The verdict uses the unrounded value: 1.304 against a limit of 1.3 prints as 1.30 and
        // MISSED.
        auto check = [&](const std::string& goal, double value, bool ok) {
            ++(ok ? met : missed);
            add(goal + number(": %.2f ", value) + (ok ? "met" : "MISSED"));
        };
        // The 0.0 is a placeholder that is never printed, since cell gets a null pointer in that
        // case.
        const double filterRatio = filter ? r->nsPerFrame / filter->nsPerFrame : 0.0;
        // Inverted compared with the filter ratio: 50 ns for the third party against 25 ns here
        // gives 2.00.
        const double otherRatio = other ? other->nsPerFrame / r->nsPerFrame : 0.0;
        if (row.minRealTime > 0)
            check(">= " + number("%.0f", row.minRealTime) + "x real time", realTime,
                  realTime >= row.minRealTime);
        if (row.maxFilterRatio > 0 && filter)
            check("<= " + number("%g", row.maxFilterRatio) + " x filter", filterRatio,
                  filterRatio <= row.maxFilterRatio);
        for (const ModeRow::Versus& versus : row.versus) {
            // Unused slots of the fixed array hold a null name.
            if (!versus.benchmark) continue;
            const std::string goal =
                "<= " + number("%g", versus.maxRatio) + " x " + modeOf(versus.benchmark);
            // This inner result hides the third-party one, which the row's last ratio cell still
            // needs after the loop.
            if (const Result* other = find(versus.benchmark)) {
                const double ratio = r->nsPerFrame / other->nsPerFrame;
                check(goal, ratio, ratio <= versus.maxRatio);
            } else {
                // Noted without a verdict, so it counts neither as met nor as missed.
                add(goal + ": not run");
            }
        }
        printRow(out, row.mode, number("%.2f", r->nsPerFrame), number("%.1f", realTime),
                 cell("%.2f", filter ? &filterRatio : nullptr),
                 cell("%.2f", other ? &otherRatio : nullptr), goals);
    }
    // These two have no goals and are not in rows_. Both pairs must have the same type for the
    // list, hence c_str() on the second label.
    for (const auto& [name, label] : {std::make_pair(filterStage_, "filter stage alone"),
                                      std::make_pair(thirdParty_, thirdPartyLabel_.c_str())}) {
        const Result* r = find(name);
        const double filterRatio = r && filter ? r->nsPerFrame / filter->nsPerFrame : 0.0;
        const double realTime = r ? kNsPerRealFrame / r->nsPerFrame : 0.0;
        printRow(out, label, cell("%.2f", r ? &r->nsPerFrame : nullptr),
                 cell("%.1f", r ? &realTime : nullptr),
                 cell("%.2f", r && filter ? &filterRatio : nullptr), "-", r ? "" : "not run");
    }
    out << "ratios are of ns per frame; " << thirdPartyLabel_
        << "/ours above 1 means ours is faster\n"
        << "goals: " << met << " met, " << missed << " missed\n";
}

}  // namespace bench
