// Faults that the torture tool and the fuzzer found in the plug-in, each reduced to the few host
// calls that show it, through the binary.
#include <cmath>
#include <limits>
#include <vector>

#include "ParameterTable.h"
#include "TestSupport.h"

namespace {

class FaultTest : public testing_support::PluginTest {
protected:
    // One block of a quiet sine; true when every output sample is finite.
    bool processBlock() {
        std::vector<float> inL(256), inR(256), outL(256), outR(256);
        for (int i = 0; i < 256; ++i) inL[i] = inR[i] = 0.25f * std::sin(i * 0.05f);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        plugin->processReplacing(in, out, 256);
        for (int i = 0; i < 256; ++i)
            if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) return false;
        return true;
    }
    void SetUp() override {
        PluginTest::SetUp();
        plugin->timeInfo = testing_support::hostTime;
        plugin->setSampleRate(44100.0f);
        plugin->setBlockSize(256);
        plugin->resume();
    }
};

// Found by brakvane-torture (parameter-values) under UndefinedBehaviorSanitizer: a kBitCrush of
// -2^27 or less gives bits = INT32_MIN in the crusher, and shift = 16 - bits overflows a signed
// 32-bit integer (MyVstCrusher.cpp, "int32_t shift = 16 - bits"). Undefined behaviour: the
// ordinary build happens to wrap and go on, the sanitizer build stops there.
TEST_F(FaultTest, BitCrushFarBelowZeroDoesNotOverflowTheShift) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float crush : {-inf, -1.0e9f, -134217728.0f}) {
        plugin->setParameter(kBitCrush, crush);
        EXPECT_TRUE(processBlock()) << crush;
    }
}

// Found by the fuzzer under clang's UndefinedBehaviorSanitizer (fuzz/regressions/
// midi-list-of-three): processEvents reads the list's events as events->events[i], an array that
// the interface declares with two entries and fills with numEvents (MyVstMidi.cpp). From the
// third event on that indexes past the declared array, which is undefined for the language and
// stops clang's -fsanitize=array-bounds; indexing through a pointer to the first entry reads the
// same memory without it. GCC's sanitizer lets this form pass, so here the test shows the path:
// the third event of a list must be read.
TEST_F(FaultTest, ThirdEventOfAListIsRead) {
    ASSERT_EQ(plugin->sendMidi({{0x80, 60, 0}, {0xB0, 7, 100}, {0x90, 60, 100}}), 1);
    EXPECT_EQ(plugin->getParameter(kMidiActivity), 1.0f);
}

}  // namespace
