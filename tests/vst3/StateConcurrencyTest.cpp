// A host restores and saves the state on its user-interface thread while its audio thread
// processes, as hosts do when a preset is chosen during playback: the state reaches the audio
// thread whole, neither thread waits, and the state read back is always one the host gave or the
// effect held, never a mix. Under ThreadSanitizer in CI.
#include <atomic>
#include <cstring>
#include <thread>

#include "ParameterTable.h"
#include "Renders.h"
#include "StateRecord.h"
#include "Vst3Fixture.h"

namespace vst3test {
namespace {

using StateConcurrencyTest = Vst3Test;
using Bytes = std::vector<uint8_t>;

Bytes recordOf(int32_t program, const char* name, float value) {
    state_record::State s;
    s.program = program;
    std::strcpy(s.name, name);
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::keepsValue(i)) s.values[i] = value;
    s.values[kSync] = 0.0f;
    uint8_t bytes[state_record::kSize];
    state_record::write(s, bytes);
    return Bytes(bytes, bytes + sizeof bytes);
}

TEST_F(StateConcurrencyTest, StatesRestoredWhileProcessingArriveWhole) {
    ASSERT_TRUE(plugin->start());
    const Bytes states[2] = {recordOf(3, "First", 0.25f), recordOf(12, "Second", 0.75f)};
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        const Stereo in = signal(256);
        Stereo out = in;
        while (!stop.load()) {
            Plugin::Block block = blockOf(in, out, 0, 256);
            plugin->process(block);
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < 300; ++round) {
        const Bytes& given = states[round % 2];
        MemoryStream stream(given);
        ASSERT_EQ(plugin->component->setState(&stream), kResultOk);
        const Bytes back = plugin->state();
        EXPECT_TRUE(back == states[0] || back == states[1]) << round;
        if (round % 50 == 0) {  // let the audio thread take some
            const int seen = blocks.load();
            while (blocks.load() < seen + 2) std::this_thread::yield();
            EXPECT_EQ(plugin->state(), given) << "the effect holds what was given, whole";
        }
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(plugin->state(), states[1]);
}

}  // namespace
}  // namespace vst3test
