// The host's threads at once: parameters set and read from two threads while a third
// processes. Run under ThreadSanitizer in CI; here it also checks that nothing is torn.
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "ParameterTable.h"
#include "TestSupport.h"

class ConcurrencyTest : public testing_support::PluginTest {};

TEST_F(ConcurrencyTest, ParametersFromTwoThreadsWhileAThirdProcesses) {
    std::atomic<bool> stop{false};
    std::atomic<bool> bad{false};
    plugin->timeInfo = testing_support::hostTime;

    std::thread audio([&] {
        std::vector<float> l(256, 0.25f), r(256, -0.25f), ol(256), orr(256);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        while (!stop) {
            plugin->sendMidi({{0x90, 60, 100}});
            plugin->processReplacing(in, out, 256);
            for (float v : ol)
                if (!std::isfinite(v)) bad = true;
        }
    });
    std::thread setter([&] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(-0.2f, 1.2f);
        while (!stop) {
            for (int32_t index = 0; index < kNumParams; ++index)
                plugin->setParameter(index, value(random));
            plugin->setParameter(kModSource, 0.5f);
        }
    });
    std::thread reader([&] {
        while (!stop) {
            for (int32_t index = 0; index < kNumParams; ++index) {
                const float v = plugin->getParameter(index);
                if (index == kMidiActivity && !(v >= 0.0f && v <= 1.0f)) bad = true;
            }
            if (plugin->parameterDisplay(kAttack).empty()) bad = true;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stop = true;
    audio.join();
    setter.join();
    reader.join();
    EXPECT_FALSE(bad);
}
