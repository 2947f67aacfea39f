// Instances made and activated in every way a host may, and many of them at once.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Scenarios.h"

namespace torture {

void activateCycles(Context& c) {
    {  // made and closed at once
        auto never = c.load();
        if (never) never->prepare(44100.0, 512, c.report);
    }
    if (auto once = c.load())  // activated and deactivated, never processed
        if (once->start(44100.0, 512, c.report)) once->deactivate();
    Rig* rig = c.rig();
    if (!rig) return;
    for (int k = 0; k < 100; ++k) {
        rig->deactivate();
        rig->activate();
        if (k % 10 == 9 &&
            !c.expectOk(rig->run(2, 512, noise(0.5f, k)), "after pair " + std::to_string(k + 1)))
            return;
    }
    // Parameters changed while inactive reach the instance once it processes again.
    rig->deactivate();
    for (int32_t i = 0; i < rig->parameterCount(); ++i) rig->setParameter(i, 1.0f);
    rig->activate();
    c.expectOk(rig->run(4, 512, noise(0.5f)), "every parameter at its maximum, set while inactive");
    rig->resetParameters();
}

void instances33(Context& c) {
    constexpr int kInstances = 33;
    std::vector<std::unique_ptr<Rig>> rigs;
    for (int k = 0; k < kInstances; ++k) {
        rigs.push_back(c.load());
        if (!rigs.back() || !rigs.back()->start(44100.0, 512, c.report)) return;
    }
    // Each instance gets its own value of the first parameter; each must keep what it answered,
    // where the plug-in is asked.
    std::vector<std::optional<float>> answered(kInstances);
    const bool hasParameter = rigs[0]->parameterCount() > 0;
    for (int k = 0; k < kInstances && hasParameter; ++k) {
        rigs[k]->setParameter(0, float(k + 1) / 40.0f);
        answered[k] = rigs[k]->parameter(0);
    }
    for (int b = 0; b < 10; ++b)
        for (int k = 0; k < kInstances; ++k)
            if (!c.expectOk(rigs[k]->process(256, noise(0.5f, k)),
                            "instance " + std::to_string(k) + " side by side"))
                return;
    for (int k = 0; k < kInstances; ++k) {
        if (!answered[k]) continue;
        const float now = *rigs[k]->parameter(0);
        c.report.expect(now == *answered[k],
                        "instance " + std::to_string(k) + " answers " + std::to_string(now) +
                            " for parameter 0, not its " + std::to_string(*answered[k]));
    }

    std::vector<int> order(kInstances);
    for (int k = 0; k < kInstances; ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), std::mt19937(33));
    for (int closing : order) {
        rigs[closing].reset();
        for (int k = 0; k < kInstances; ++k)
            if (rigs[k] && !c.expectOk(rigs[k]->process(256, sine(0.25f)),
                                       "instance " + std::to_string(k) + " after instance " +
                                           std::to_string(closing) + " closed"))
                return;
    }
}

}  // namespace torture
