// Many instances at once, and a second thread at the parameters while the first processes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Scenarios.h"

namespace torture {

// Starts all 33 instances before any of them processes, so state they share would show as a
// changed parameter or a bad block. A rig that fails to load ends the scenario, and the vector
// destroys the ones made so far.
void instances33(Context& c) {
    constexpr int kInstances = 33;
    std::vector<std::unique_ptr<Rig>> rigs;
    for (int k = 0; k < kInstances; ++k) {
        rigs.push_back(Rig::load(c.info, c.report));
        if (!rigs.back()) return;
        rigs.back()->start();
    }
    // Each instance gets its own value of the first parameter; each must keep what it answered.
    std::vector<float> answered(kInstances);
    const bool hasParameter = c.info.numParams > 0;
    for (int k = 0; k < kInstances && hasParameter; ++k) {
        // From 1/40 = 0.025 for instance 0 to 33/40 = 0.825 for instance 32: no two alike, all
        // within 0 to 1.
        rigs[k]->plugin().setParameter(0, float(k + 1) / 40.0f);
        answered[k] = rigs[k]->plugin().getParameter(0);
    }
    for (int b = 0; b < 10; ++b)
        for (int k = 0; k < kInstances; ++k)
            if (!c.expectOk(rigs[k]->process(256, noise(0.5f, k)),
                            "instance " + std::to_string(k) + " side by side"))
                return;
    // Compared with what each instance answered, not with what it was given, since a plug-in may
    // round a value.
    for (int k = 0; k < kInstances && hasParameter; ++k) {
        const float now = rigs[k]->plugin().getParameter(0);
        c.report.expect(now == answered[k], "instance " + std::to_string(k) + " answers " +
                                                std::to_string(now) + " for parameter 0, not its " +
                                                std::to_string(answered[k]));
    }

    std::vector<int> order(kInstances);
    for (int k = 0; k < kInstances; ++k) order[k] = k;
    // The fixed seed repeats the same closing order, so a failure can be reproduced.
    std::shuffle(order.begin(), order.end(), std::mt19937(33));
    // The instances still open process a block after each close: 32 + 31 + ... + 0 = 528 blocks
    // when nothing fails.
    for (int closing : order) {
        rigs[closing].reset();
        for (int k = 0; k < kInstances; ++k)
            if (rigs[k] && !c.expectOk(rigs[k]->process(256, sine(0.25f)),
                                       "instance " + std::to_string(k) + " after instance " +
                                           std::to_string(closing) + " closed"))
                return;
    }
}

void parametersFromSecondThread(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    const int32_t n = p.numParams();
    std::atomic<bool> stop{false};
    std::atomic<bool> unreadable{false};
    std::atomic<long> changes{0};
    std::thread other([&] {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        // Without parameters the loop ends at once, which also keeps the modulo below from
        // dividing by zero.
        while (!stop && n > 0) {
            const int32_t index = int32_t(random() % uint32_t(n));
            p.setParameter(index, value(random));
            if (!std::isfinite(p.getParameter(int32_t(random() % uint32_t(n))))) unreadable = true;
            ++changes;
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    Block bad;
    bool failed = false;
    while (!failed && std::chrono::steady_clock::now() < end) {
        const Block block = rig->process(256, sine(0.25f));
        // A failure is kept for later instead of returned on: destroying a std::thread that is not
        // yet joined ends the process.
        if (!block.ok()) {
            bad = block;
            failed = true;
        }
    }
    // Must come before join, which would otherwise wait for ever. The thread uses locals by
    // reference, so it has to end before they do.
    stop = true;
    other.join();
    if (failed) c.report.fail("while the other thread set parameters: " + bad.problem());
    c.report.expect(!unreadable, "getParameter on the other thread answered a value not finite");
    // A failure can come before the first change, so a count of 0 matters only when processing
    // went well.
    c.report.expect(failed || n == 0 || changes > 0, "the other thread made no change");
}

}  // namespace torture
