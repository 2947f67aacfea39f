// A plug-in format the tool drives, and the plug-in under test as that format found it. Adding a
// format is a rig (Rig.h) with its Format and Subject, and the scenarios of its own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Isolate.h"
#include "Report.h"
#include "Rig.h"

namespace torture {

// The plug-in under test, found before the scenarios; it hands out new instances of itself.
class Subject {
public:
    virtual ~Subject() = default;
    // Our own plug-in: checks that only make sense for it are applied to it alone.
    virtual bool ours() const = 0;
    virtual const std::string& binary() const = 0;  // the shared object that holds it
    // A new instance, not prepared yet; null, with the reason in report, when that fails.
    virtual std::unique_ptr<Rig> load(Report& report) const = 0;
};

// The subject of a format whose rig loads from what the format found before the scenarios: Info
// says ours() and has the binary's path, FormatRig::load(info, report) makes an instance.
template <typename Info, typename FormatRig>
class SubjectOf : public Subject {
public:
    explicit SubjectOf(const Info& info) : info(info) {}
    bool ours() const override { return info.ours(); }
    const std::string& binary() const override { return info.binary; }
    std::unique_ptr<Rig> load(Report& report) const override {
        return FormatRig::load(info, report);
    }

    const Info info;
};

class Format {
public:
    explicit Format(const char* prefix) : prefix_(prefix) {}
    virtual ~Format() = default;

    // What this format's reports call a scenario: the prefix and the scenario's name, unless the
    // format has always called a shared scenario otherwise.
    std::string nameOf(const char* scenario) const {
        const char* own = ownName(scenario);
        return own ? own : prefix_ + std::string(scenario);
    }

    // Finds the plug-in that target names and prints the report's first line on it; null, with
    // the tool's exit status in *status, when there is none to drive.
    virtual std::unique_ptr<Subject> find(const std::string& target, int timeout,
                                          int* status) const = 0;

protected:
    virtual const char* ownName(const char* scenario) const { return nullptr; }

    // What probe learns of a binary, in a child of its own: a binary that gives nothing to drive
    // ("E" and why) leaves nothing to torture, and one that crashes or hangs while it loads has
    // failed the first test of all (the format's "load"). The text after probe's "I", or nothing
    // with the tool's exit status in *status.
    std::optional<std::string> probed(const std::function<Verdict()>& probe, int timeout,
                                      int* status) const;

private:
    std::string prefix_;
};

const Format& vst2Format();
const Format& lv2Format();
const Format& vst3Format();

// Tells why the tool could not run at all; the exit status that says so.
int cannotRun(const std::string& why);

}  // namespace torture
