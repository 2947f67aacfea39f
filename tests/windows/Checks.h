// The wine test programs' reporting: one line per check, then "N passed, M failed".
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

class Checks {
public:
    bool check(bool ok, const std::string& name, const std::string& detail = "") {
        ++(ok ? passed : failed);
        std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", name.c_str(),
                    ok || detail.empty() ? "" : ": ", ok ? "" : detail.c_str());
        std::fflush(stdout);
        return ok;
    }

    template <typename T, typename U>
    bool equal(const std::string& name, const T& got, const U& want) {
        std::ostringstream detail;
        detail << "got \"" << got << "\", want \"" << want << "\"";
        return check(got == want, name, detail.str());
    }

    // The exit status: non-zero on any failure.
    int finish() {
        std::printf("%d passed, %d failed\n", passed, failed);
        std::fflush(stdout);
        return failed == 0 ? 0 : 1;
    }

private:
    int passed = 0, failed = 0;
};
