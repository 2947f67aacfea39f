// Nothing is allocated on the audio thread: every call into the allocator made while
// processReplacing or processEvents runs, or while the host automates kSync between blocks (which
// has the dump file written), is counted, in every program, every modulation mode and with the
// scramble off and on, through the binary as a host loads it. The same for the LV2 plug-in's run,
// with its controls, MIDI and positions, through its shared object.
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "Lv2Host.h"
#include "ParameterTable.h"
#include "Ports.h"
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

// The LV2 run, in every mode and scramble, with every kind of work it does: control changes
// (kSync among them, each third run), MIDI notes, positions at a run's start and inside it, runs
// longer than the host's largest block. Everything the host prepares is made before counting.
class Lv2NoAllocationTest : public AllocationTest {};

TEST_F(Lv2NoAllocationTest, WhileRunning) {
    lv2host::Library library(BRAKVANE_LV2_BINARY);
    ASSERT_TRUE(library.error().empty()) << library.error();
    lv2host::UridMap map;
    lv2host::Features features(map, true, 2048);
    lv2host::Instance instance(library.descriptor(0), 44100.0, features, BRAKVANE_LV2_BUNDLE);
    ASSERT_TRUE(instance.valid());
    lv2host::EventBuffer events(map);
    std::vector<float> audio[4];
    for (auto& a : audio) a.assign(4096, 0.0f);
    float controls[lv2ports::kNumPorts] = {};
    for (uint32_t p = 0; p < 4; ++p) instance.connect(p, audio[p].data());
    instance.connect(lv2ports::kEvents, events.sequence());
    for (uint32_t p = lv2ports::kFirstControl; p < lv2ports::kEndOfControls; ++p)
        instance.connect(p, &controls[p]);
    auto port = [&](int32_t parameter) -> float& { return controls[lv2ports::portOf(parameter)]; };
    std::mt19937 random{3};
    std::uniform_real_distribution<float> sample(-0.8f, 0.8f);
    const uint32_t lengths[] = {512, 1, 4096, 333, 2048, 64};
    instance.activate();
    for (const Mode& mode : kModes)
        for (const Scramble& scramble : kScrambles) {
            port(kModSource) = mode.modSource;
            port(kSync) = mode.sync;
            port(kScrambleDry) = scramble.dry;
            port(kScrambleWet) = scramble.wet;
            long calls = 0;
            int64_t frame = 0;
            for (int b = 0; frame < 45000; ++b) {
                const uint32_t n = lengths[b % 6];
                for (int c = 0; c < 2; ++c)
                    for (uint32_t i = 0; i < n; ++i) audio[c][i] = sample(random);
                events.clear();
                events.midi(0, {0x90, 60, 100});
                if (b % 4 == 0) {
                    lv2host::Position p;
                    p.frame = frame;
                    p.beatsPerMinute = 300.0f;  // a bar is 35280 frames: the runs cross one
                    p.bar = frame / 35280;
                    p.barBeat = static_cast<float>((frame % 35280) / 8820.0);
                    events.position(n / 2, p);
                }
                if (b % 3 == 2) port(kSync) = port(kSync) == 1.0f ? 0.0f : 1.0f;
                port(kFreq) = 0.1f + 0.001f * static_cast<float>(b % 100);
                allocation::start();
                instance.run(n);
                calls += allocation::stop().calls;
                frame += n;
            }
            EXPECT_EQ(calls, 0) << mode.name << ", " << scramble.name
                                << ": calls into the allocator while running";
        }
    instance.deactivate();
}

}  // namespace
