// Nothing is allocated on the audio thread: every call into the allocator made while
// processReplacing or processEvents runs, or while the host automates kSync between blocks (which
// has the dump file written), is counted, in every program, every modulation mode and with the
// scramble off and on, through the binary as a host loads it.
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "ParameterTable.h"
#include "TestSupport.h"

namespace {

class AllocationTest : public testing_support::PluginTest {
   protected:
    void SetUp() override {
        if (const char* why = allocation::unavailable()) GTEST_SKIP() << why;
        PluginTest::SetUp();
    }
};

// One note-on, as a host hands it over.
struct NoteOn {
    NoteOn() {
        note.type = kVstMidiType;
        note.byteSize = sizeof note;
        note.midiData[0] = char(0x90);
        note.midiData[1] = 60;
        note.midiData[2] = 100;
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&note);
    }
    NoteOn(const NoteOn&) = delete;

    VstMidiEvent note{};
    VstEvents events{};
};

// Through a pointer the compiler cannot see through, so that it keeps the calls.
void* (*volatile allocate)(size_t) = std::malloc;
void (*volatile release)(void*) = std::free;

TEST_F(AllocationTest, CounterSeesThisThreadsCallsAndNoOtherThreads) {
    allocation::start();
    release(allocate(100));
    const allocation::Count own = allocation::stop();
    EXPECT_EQ(own.calls, 2);
    EXPECT_EQ(own.largest, 100u);

    std::atomic<bool> started{false}, stop{false};
    std::thread busy([&] {
        started = true;
        while (!stop) release(allocate(64));
    });
    while (!started) std::this_thread::yield();
    allocation::start();
    for (int i = 0; i < 1000 && !stop; ++i) std::this_thread::yield();
    const allocation::Count quiet = allocation::stop();
    stop = true;
    busy.join();
    EXPECT_EQ(quiet.calls, 0) << "the other thread's calls were counted";
}

TEST_F(AllocationTest, CounterSeesThePluginsOwnAllocations) {
    // Only the plug-in asks for its scramble buffers of 440000 floats, and it does so from its
    // binary, through the entry function.
    allocation::start();
    auto other = testing_support::loadPlugin(state.path());
    const allocation::Count loading = allocation::stop();
    ASSERT_NE(other, nullptr);
    EXPECT_GE(loading.largest, 440000 * sizeof(float));
}

// A host may start a new audio thread at any time (a new stream, a worker of its pool): the
// first block, events and program change there allocate nothing either.
TEST_F(AllocationTest, OnAFreshAudioThreadFromItsFirstCall) {
    plugin->timeInfo = testing_support::hostTime;
    plugin->resume();
    std::vector<float> left(512), right(512);
    float* io[2] = {left.data(), right.data()};
    NoteOn noteOn;
    VstEvents& events = noteOn.events;

    const struct {
        const char* name;
        std::function<void()> first;
    } firsts[] = {
        {"processReplacing", [&] { plugin->processReplacing(io, io, 512); }},
        {"processEvents", [&] { plugin->processEvents(&events); }},
    };
    for (const auto& first : firsts) {
        long calls = -1;
        std::thread audio([&] {
            allocation::start();
            first.first();
            plugin->processReplacing(io, io, 512);
            plugin->setProgram(4);
            calls = allocation::stop().calls;
        });
        audio.join();
        EXPECT_EQ(calls, 0) << first.name << " first: calls into the allocator";
    }
}

struct Mode {
    const char* name;
    float modSource, sync;
};
const Mode kModes[] = {
    {"manual", 0.0f, 0.0f},
    {"LFO free", 0.5f, 0.0f},
    {"LFO synced", 0.5f, 1.0f},
    {"envelope", 1.0f, 0.0f},
};

struct Scramble {
    const char* name;
    float dry, wet;
};
const Scramble kScrambles[] = {
    {"scramble off", 0.0f, 0.0f},
    {"scramble dry", 1.0f, 0.0f},
    {"scramble wet", 0.0f, 1.0f},
    {"scramble both", 1.0f, 1.0f},
};

class NoAllocationTest : public AllocationTest, public ::testing::WithParamInterface<int> {};

TEST_P(NoAllocationTest, WhileProcessing) {
    const int program = GetParam();
    plugin->timeInfo = testing_support::hostTime;
    plugin->timeInfo.tempo = 300.0;  // a bar is 35280 frames: each run below crosses one
    plugin->timeInfo.flags |= kVstTransportPlaying;
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(4096);
    plugin->resume();

    // Blocks of every kind of length; input prepared before anything is counted.
    const int32_t lengths[] = {512, 1, 4096, 333, 2048, 64};
    std::mt19937 random{unsigned(program)};
    std::uniform_real_distribution<float> sample(-0.8f, 0.8f);
    std::vector<float> inL(4096), inR(4096), outL(4096), outR(4096);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    NoteOn noteOn;
    VstEvents& events = noteOn.events;

    for (const Mode& mode : kModes)
        for (const Scramble& scramble : kScrambles) {
            plugin->setProgram(program);
            plugin->setParameter(kModSource, mode.modSource);
            plugin->setParameter(kSync, mode.sync);
            plugin->setParameter(kScrambleDry, scramble.dry);
            plugin->setParameter(kScrambleWet, scramble.wet);
            long processing = 0, midi = 0, automation = 0;
            int32_t frames = 0;
            for (int b = 0; frames < 45000; ++b) {
                const int32_t n = lengths[b % 6];
                for (int32_t i = 0; i < n; ++i) {
                    inL[i] = sample(random);
                    inR[i] = sample(random);
                }
                allocation::start();
                plugin->processEvents(&events);
                midi += allocation::stop().calls;
                allocation::start();
                plugin->processReplacing(in, out, n);
                processing += allocation::stop().calls;
                if (b % 3 == 2) {
                    allocation::start();
                    plugin->setParameter(kSync, mode.sync);
                    automation += allocation::stop().calls;
                }
                frames += n;
                plugin->timeInfo.ppqPos += n / 44100.0 * 5.0;
                plugin->timeInfo.barStartPos = std::floor(plugin->timeInfo.ppqPos / 4.0) * 4.0;
            }
            EXPECT_EQ(processing, 0) << "program " << program << ", " << mode.name << ", "
                                     << scramble.name << ": calls into the allocator";
            EXPECT_EQ(midi, 0) << "program " << program << ", " << mode.name << ", "
                               << scramble.name << ": calls into the allocator in processEvents";
            EXPECT_EQ(automation, 0) << "program " << program << ", " << mode.name << ", "
                                     << scramble.name << ": calls into the allocator for kSync";
        }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, NoAllocationTest, ::testing::Range(0, kNumPrograms));

}  // namespace
