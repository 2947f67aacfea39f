// Libraries that we did not write (editors' toolkits, other makers' plug-ins) may keep what they
// allocate for the life of the process, after the library is gone: not ours to judge. While one of
// these lives, LeakSanitizer does not report what is allocated; without LeakSanitizer it does
// nothing.
#pragma once

extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace testing_support {

struct LeaksNotJudged {
    LeaksNotJudged() {
        if (__lsan_disable) __lsan_disable();
    }
    ~LeaksNotJudged() {
        if (__lsan_enable) __lsan_enable();
    }
    LeaksNotJudged(const LeaksNotJudged&) = delete;
    LeaksNotJudged& operator=(const LeaksNotJudged&) = delete;
};

}  // namespace testing_support
