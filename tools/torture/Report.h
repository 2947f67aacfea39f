// What one scenario found: the checks that failed, in the order they failed, and an optional
// note for a scenario that passed without being able to test everything.
#pragma once

#include <string>
#include <vector>

namespace torture {

class Report {
public:
    // Records a failed check; returns false so that callers can write `return report.fail(..)`.
    bool fail(const std::string& what) {
        failures_.push_back(what);
        return false;
    }
    bool expect(bool condition, const std::string& what) { return condition || fail(what); }
    void note(const std::string& text) { note_ = text; }

    bool passed() const { return failures_.empty(); }
    const std::string& noteText() const { return note_; }

    // The first failures, and how many more there were.
    std::string reason() const {
        constexpr size_t kShown = 3;
        std::string text;
        for (size_t i = 0; i < failures_.size() && i < kShown; ++i)
            text += (i ? "; " : "") + failures_[i];
        if (failures_.size() > kShown)
            text += " (and " + std::to_string(failures_.size() - kShown) + " more)";
        return text;
    }

private:
    std::vector<std::string> failures_;
    std::string note_;
};

}  // namespace torture
