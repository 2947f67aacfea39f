// Runs a piece of work in a forked child with a time limit, so that a crash or a hang of the
// plug-in becomes a verdict instead of the end of the tool.
#pragma once

#include <functional>
#include <string>

namespace torture {

struct Verdict {
    bool passed = false;
    std::string text;  // the reason of a failure, or a note on a pass
};

// The child runs work, hands its verdict back through a pipe and ends at once (no exit handlers,
// no destructors of the parent's objects). A signal, a time-out, an exit without a verdict or an
// exit status other than 0 (a sanitizer's report, for one) is a failure. Returns false in
// *ran when the child could not be started at all.
Verdict isolate(const std::function<Verdict()>& work, int timeoutSeconds, bool* ran);

}  // namespace torture
