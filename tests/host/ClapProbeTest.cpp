// The CLAP host library against the probe (ClapProbe.h), which keeps what its host hands it:
// what a plug-in receives from our host, call by call, where no third-party plug-in would tell.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <thread>
#include <vector>

#include "ClapHost.h"
#include "ClapProbe.h"
#include "SteadyTransport.h"

namespace {

using claphost::HostCall;
using claphost::Plugin;
using probe::kGain;
using probe::kProbeId;

// These tests drive the host library's Plugin and Module, then compare the probe's record, and the
// calls the host logged, with what was handed in. probed() clears the record and loads the
// plug-in, a test queues events or moves it through activation and blocks, and seen() reads the
// result. There is one record for every instance, so it has to be cleared before the load whose
// counts a test means to read. Stereo gives the blocks their buffers, and kFrames is both their
// length and the largest block most activations allow.
constexpr uint32_t kFrames = 512;

// The probe's record, through the library's own export: this handle keeps the library mapped,
// so the record outlives every Module.
probe::Seen& seen(bool reset = false) {
    // Both statics are set on the first call and kept for the whole run, and the handle is never
    // closed. That is why a test may still read counts such as destroys and entryDeinits after its
    // last plug-in and module are gone.
    static void* library = dlopen(BRAKVANE_CLAP_PROBE, RTLD_NOW | RTLD_LOCAL);
    // dlsym takes a null handle on Linux as a search of the whole process, so the symbol is looked
    // up only when the library did open.
    static auto function =
        library ? reinterpret_cast<probe::SeenFunction>(dlsym(library, probe::kSeenSymbol))
                : nullptr;
    // A reference has to be returned whatever happens, so a failed lookup marks the test as failed
    // and hands back an empty record of static lifetime. The caller's own checks then run on
    // zeros.
    if (!function) {
        ADD_FAILURE() << BRAKVANE_CLAP_PROBE << ": " << dlerror();
        static probe::Seen none{};
        return none;
    }
    // The export returns a pointer to the live record, not a snapshot: a reference or pointer
    // taken from it also shows what later calls add.
    return *function(reset);
}

// Resets the record first, so that the init made during the load is counted for this test. The
// check is an EXPECT because ASSERT only works in functions that return void, so each caller
// asserts on the pointer itself before using it.
std::unique_ptr<Plugin> probed(const std::string& id = kProbeId) {
    seen(true);
    std::string error;
    auto plugin = Plugin::load(BRAKVANE_CLAP_PROBE, &error, nullptr, id);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
}

// Two channels in and out, with the arrays of channel pointers that process takes. The pointers
// are collected once the vectors have their final size and stay valid only while these are not
// resized; a copied Stereo would still point into the first one's samples.
struct Stereo {
    // The output starts at 99, which no processed sample can reach: the input stays within 0.5 and
    // the gain goes up to 2, so results lie within 1. A frame the plug-in left alone therefore
    // stands out.
    Stereo() : in(2, std::vector<float>(kFrames)), out(2, std::vector<float>(kFrames, 99.0f)) {
        for (uint32_t i = 0; i < kFrames; ++i) in[0][i] = in[1][i] = 0.5f * std::sin(i * 0.05f);
        for (auto& c : in) inPtr.push_back(c.data());
        for (auto& c : out) outPtr.push_back(c.data());
    }
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtr, outPtr;
};

TEST(ClapProbeTest, EntersTheLibraryOnceAndCreatesThePlugInOfTheIdAsked) {
    seen(true);
    // The entry's counts survive a reset and other tests in the same process may have raised them,
    // so this test compares with the values found here instead of with zero.
    const int inits = seen().entryInits, deinits = seen().entryDeinits;
    {
        std::string error;
        auto module = claphost::Module::load(BRAKVANE_CLAP_PROBE, &error);
        ASSERT_NE(module, nullptr) << error;
        ASSERT_EQ(module->descriptors().size(), 2u);
        EXPECT_EQ(module->descriptors()[0].id, kProbeId);
        EXPECT_EQ(module->descriptors()[1].description, "");
        EXPECT_EQ(module->descriptors()[0].features, std::vector<std::string>{"audio-effect"});
        auto other = Plugin::create(module, probe::kProbeOtherId, &error);
        ASSERT_NE(other, nullptr) << error;
        EXPECT_EQ(other->descriptor().id, probe::kProbeOtherId);
        auto first = Plugin::create(module, "", &error);
        ASSERT_NE(first, nullptr) << error;
        EXPECT_EQ(first->descriptor().id, kProbeId);
        // The temporary plug-in lives until the end of this statement. Its load must find the
        // module that is still held, not enter the library again, and its init and destroy count
        // with the others.
        EXPECT_EQ(Plugin::load(BRAKVANE_CLAP_PROBE, &error)->sharedModule(), module);
        EXPECT_EQ(seen().entryInits, inits + 1);
        // Three instances: other, first and the temporary one above, all made under a single entry
        // init.
        EXPECT_EQ(seen().inits, 3);
        EXPECT_TRUE(seen().initMainThread);
    }
    // Leaving the scope destroys first, then other, then the module pointer. The entry is left
    // only when the last holder has gone, so exactly one deinit is added.
    EXPECT_EQ(seen().entryDeinits, deinits + 1);
    EXPECT_EQ(seen().destroys, 3);
}

TEST(ClapProbeTest, ActivatesOnTheMainThreadAndProcessesAsTheAudioThread) {
    auto plugin = probed();
    ASSERT_NE(plugin, nullptr);
    std::string error;
    // The smallest block is 32 and the largest 512, and the blocks below touch both bounds.
    ASSERT_TRUE(plugin->activate(48000.0, 32, kFrames, &error)) << error;
    EXPECT_EQ(seen().activations, 1);
    EXPECT_EQ(seen().rate, 48000.0);
    EXPECT_EQ(seen().minFrames, 32u);
    EXPECT_EQ(seen().maxFrames, kFrames);
    EXPECT_TRUE(seen().activateMainThread);
    EXPECT_EQ(plugin->mainChannels(true), 2u);
    EXPECT_EQ(plugin->mainChannels(false), 2u);
    Stereo b;
    // Start, process, reset and stop all run on one thread that is not the main one, so the host's
    // thread check has something to tell apart. Stopping belongs here too, since the main thread
    // deactivates later.
    std::thread audio([&] {
        EXPECT_TRUE(plugin->startProcessing());
        for (uint32_t frames : {kFrames, 32u, 100u})
            EXPECT_EQ(plugin->process(b.inPtr.data(), b.outPtr.data(), frames),
                      CLAP_PROCESS_CONTINUE);
        plugin->reset();
        plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames);
        plugin->stopProcessing();
    });
    // The record's fields are plain ones without locks, so the main thread reads them only after
    // the join.
    audio.join();
    EXPECT_TRUE(seen().startAudioThread);
    ASSERT_EQ(seen().blocks, 4);
    // Each block's steady time is the sum of the frames before it: 0, then 512, then 512 + 32 =
    // 544. Without the reset the last would be 544 + 100 = 644.
    const int64_t steady[] = {0, kFrames, kFrames + 32, 0};  // reset starts it anew
    const uint32_t frames[] = {kFrames, 32, 100, kFrames};
    for (int i = 0; i < 4; ++i) {
        const probe::SeenBlock& block = seen().block[i];
        EXPECT_EQ(block.frames, frames[i]) << i;
        EXPECT_EQ(block.steadyTime, steady[i]) << i;
        EXPECT_TRUE(block.audioThread) << i;
        EXPECT_FALSE(block.mainThread) << i;
        // Every port the plug-in has, the main ones with the caller's channels.
        EXPECT_EQ(block.inputPorts, 2u);
        EXPECT_EQ(block.outputPorts, 1u);
        EXPECT_EQ(block.inputChannels, 2u);
        EXPECT_EQ(block.outputChannels, 2u);
        EXPECT_FALSE(block.transport);  // none set
    }
    EXPECT_EQ(seen().resets, 1);
    plugin->deactivate();
    EXPECT_EQ(seen().deactivations, 1);
    // Checked before the refusal below, which logs a broken rule itself: up to here the whole
    // sequence must have kept the rules.
    EXPECT_TRUE(plugin->calls(HostCall::ruleBroken).empty());

    // Blocks beyond the bounds of the activation are refused.
    ASSERT_TRUE(plugin->start(44100.0, 64, &error)) << error;
    // One frame over the maximum of 64. The host turns the block away before it reaches the
    // plug-in, so the probe's count stays at 4 and the refusal shows only in the host's own log.
    EXPECT_EQ(plugin->process(b.inPtr.data(), b.outPtr.data(), 65), CLAP_PROCESS_ERROR);
    EXPECT_EQ(seen().blocks, 4);
    EXPECT_EQ(plugin->calls(HostCall::ruleBroken).size(), 1u);
}

TEST(ClapProbeTest, HandsOverEventsInTimeOrderAndTheTransportOfEachBlock) {
    auto plugin = probed();
    ASSERT_NE(plugin, nullptr);
    std::string error;
    ASSERT_TRUE(plugin->start(44100.0, kFrames, &error)) << error;
    const vsthost::SteadyTransport steady{44100.0, 120.0, 2, false};
    Stereo b;

    // The events are added at frames 400, 100, 0 and 200 and must arrive at 0, 100, 200 and 400.
    // setParameter puts its event in this same list.
    claphost::EventList& events = plugin->inputEvents();
    ASSERT_TRUE(events.midi(0x90, 60, 100, 400));
    ASSERT_TRUE(plugin->setParameter(kGain, 0.5, 100));
    ASSERT_TRUE(events.note(CLAP_EVENT_NOTE_ON, 64, 0, 0.75, 0));
    const VstTimeInfo time = steady.at(kFrames);
    // A transport event inside the list and the transport of the block are separate paths: this
    // one arrives as an input event at frame 200, the one set below through the process call
    // itself. Only the first counts among the four events.
    ASSERT_TRUE(events.transport(claphost::transportOf(time), 200));
    plugin->setTransport(&time);
    plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames);

    ASSERT_EQ(seen().events, 4);
    // This points into the live record, so the same pointer serves for e[4] to e[6] after the
    // second block.
    const probe::SeenEvent* e = seen().event;
    EXPECT_EQ(e[0].type, CLAP_EVENT_NOTE_ON);
    EXPECT_EQ(e[0].value, 0.75);
    EXPECT_EQ(e[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(e[1].time, 100u);
    EXPECT_EQ(e[2].type, CLAP_EVENT_TRANSPORT);
    EXPECT_EQ(e[2].beats, claphost::fixedPoint(time.ppqPos));
    EXPECT_EQ(e[3].type, CLAP_EVENT_MIDI);
    EXPECT_EQ(e[3].value, 0x90);
    // The gain took effect at its frame, not before.
    EXPECT_EQ(b.out[0][99], b.in[0][99]);
    // Sample 100 is 0.5 * sin(5), about -0.479, and must come out as about -0.240, while sample 99
    // still passes at the default gain of 1. Halving a float is exact, so equality is a fair test.
    EXPECT_EQ(b.out[0][100], static_cast<float>(b.in[0][100] * 0.5));
    // The block's transport is the time information's, field by field.
    ASSERT_TRUE(seen().block[0].transport);
    const clap_event_transport_t expected = claphost::transportOf(time);
    const clap_event_transport_t& got = seen().block[0].transportEvent;
    EXPECT_EQ(got.flags, expected.flags);
    EXPECT_EQ(got.song_pos_beats, expected.song_pos_beats);
    EXPECT_EQ(got.song_pos_seconds, expected.song_pos_seconds);
    EXPECT_EQ(got.tempo, expected.tempo);
    EXPECT_EQ(got.bar_start, expected.bar_start);
    EXPECT_EQ(got.bar_number, expected.bar_number);
    EXPECT_EQ(got.tsig_num, expected.tsig_num);
    EXPECT_EQ(got.tsig_denom, expected.tsig_denom);

    // Appended out of order on purpose, they arrive as appended; then no transport.
    for (uint32_t t : {300u, 5u, 9000u}) {
        clap_event_param_value_t v{};
        // The header's fields are size, time, space, type and flags, in that order. Time 9000 lies
        // far outside the block of 512 frames: append neither sorts nor checks times, which lets a
        // test send what a plug-in ought to survive.
        v.header = {sizeof v, t, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        v.param_id = kGain;
        v.value = 1.0;
        ASSERT_TRUE(events.append(v.header));
    }
    plugin->setTransport(static_cast<const VstTimeInfo*>(nullptr));
    plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames);
    // Four from the first block and three from this one: process empties the input list, otherwise
    // the first four would arrive again.
    ASSERT_EQ(seen().events, 7);
    EXPECT_EQ(e[4].time, 300u);
    EXPECT_EQ(e[5].time, 5u);
    EXPECT_EQ(e[6].time, 9000u);
    EXPECT_FALSE(seen().block[1].transport);
}

TEST(ClapProbeTest, ReadsThePlugInsOutputEventsOfEachCallAlone) {
    auto plugin = probed();
    ASSERT_NE(plugin, nullptr);
    std::string error;
    ASSERT_TRUE(plugin->start(44100.0, kFrames, &error)) << error;
    Stereo b;
    // Two rounds are needed to show that the output list starts empty for each call; if it were
    // kept, the second would hold eight events. The readout's value is the block's number, so it
    // also tells the rounds apart.
    for (int block = 1; block <= 2; ++block) {
        plugin->process(b.inPtr.data(), b.outPtr.data(), kFrames);
        const auto out = plugin->outputEvents().paramEvents();
        ASSERT_EQ(out.size(), 4u);  // this call's, not the one's before
        EXPECT_EQ(out[0].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ(out[0].id, probe::kReadout);
        EXPECT_EQ(out[0].value, block);
        EXPECT_EQ(out[1].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
        EXPECT_EQ(out[2].id, kGain);
        EXPECT_EQ(out[3].type, CLAP_EVENT_PARAM_GESTURE_END);
    }
}

TEST(ClapProbeTest, FlushesOnTheMainThreadWhileInactiveAndWhenThePlugInAsks) {
    auto plugin = probed();
    ASSERT_NE(plugin, nullptr);
    // The plug-in was never activated, so no block will carry the queued event; flush hands it
    // over instead.
    ASSERT_TRUE(plugin->setParameter(kGain, 1.5));
    ASSERT_TRUE(plugin->flush());
    EXPECT_EQ(seen().flushes, 1);
    EXPECT_EQ(seen().gain, 1.5);
    EXPECT_EQ(*plugin->parameter(kGain), 1.5);
    // Asked for, it comes with the next turn of the main loop while inactive.
    const clap_host_t* host = plugin->host();
    const auto* params =
        static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS));
    // The request only raises a flag. The flush itself waits for runOnce, which lowers the flag
    // again and brings the probe's count from 1 to 2.
    params->request_flush(host);
    EXPECT_TRUE(plugin->flushRequested());
    plugin->runOnce(0);
    EXPECT_FALSE(plugin->flushRequested());
    EXPECT_EQ(seen().flushes, 2);
    EXPECT_EQ(plugin->calls(HostCall::requestFlush).size(), 1u);
}

TEST(ClapProbeTest, SavesAndLoadsStatesThroughStreamsOfEveryShape) {
    auto plugin = probed();
    ASSERT_NE(plugin, nullptr);
    plugin->setParameter(kGain, 0.75);
    plugin->flush();
    std::vector<uint8_t> whole, pieces;
    ASSERT_TRUE(plugin->saveState(&whole));
    EXPECT_EQ(whole.size(), 12u);
    EXPECT_EQ(seen().stateWrites, 1);
    // A stream's shape is the most bytes it moves in a call, 0 for no limit, and the byte at which
    // it fails, -1 for never. With 5 a call the 12 bytes go as 5, 5 and 2, three writes where the
    // unlimited stream needed one.
    ASSERT_TRUE(plugin->saveState(&pieces, {5, -1}));
    EXPECT_EQ(seen().stateWrites, 3);
    EXPECT_EQ(pieces, whole);
    EXPECT_FALSE(plugin->saveState(&pieces, {0, 4}));  // the stream fails

    // Moves the gain away from the saved 0.75, so that reading 0.75 after the load proves that the
    // state brought it back.
    plugin->setParameter(kGain, 2.0);
    plugin->flush();
    ASSERT_TRUE(plugin->loadState(whole, {1, -1}));
    EXPECT_EQ(seen().stateReads, 13);  // a byte a call, and the end
    EXPECT_EQ(*plugin->parameter(kGain), 0.75);
    // Eleven of the twelve bytes: the stream ends properly but too soon, unlike the next case,
    // where the read itself fails after 6 bytes.
    const std::vector<uint8_t> shorter(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(plugin->loadState(shorter));
    EXPECT_FALSE(plugin->loadState(whole, {0, 6}));
    EXPECT_EQ(*plugin->parameter(kGain), 0.75);
}

TEST(ClapProbeTest, ReadsParametersPortsLatencyAndNoteNames) {
    auto plugin = probed();
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->parameterCount(), 2u);
    const auto gain = plugin->parameterInfo(0);
    const auto readout = plugin->parameterInfo(1);
    ASSERT_TRUE(gain && readout);
    EXPECT_STREQ(gain->name, "Gain");
    EXPECT_EQ(gain->max_value, 2.0);
    EXPECT_TRUE(readout->flags & CLAP_PARAM_IS_READONLY);
    EXPECT_FALSE(plugin->parameterInfo(2));
    // parameterInfo goes by index, the other calls by id: the readout has id 9 and index 1.
    EXPECT_EQ(plugin->parameterIndex(probe::kReadout), 1u);
    EXPECT_EQ(plugin->valueText(kGain, 0.5), "0.500");
    EXPECT_EQ(plugin->textValue(kGain, "1.25"), 1.25);
    EXPECT_FALSE(plugin->valueText(probe::kReadout, 1.0));

    const auto ins = plugin->audioPorts(true);
    ASSERT_EQ(ins.size(), 2u);
    EXPECT_STREQ(ins[1].name, "side");
    EXPECT_EQ(ins[1].channel_count, 1u);
    ASSERT_EQ(plugin->notePorts(true).size(), 1u);
    EXPECT_TRUE(plugin->notePorts(true)[0].supported_dialects & CLAP_NOTE_DIALECT_MIDI);
    EXPECT_TRUE(plugin->notePorts(false).empty());
    const auto names = plugin->noteNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0].name, "Kick");
    EXPECT_EQ(names[0].key, 36);

    std::string error;
    // CLAP lets a host ask for the latency only of an active plug-in, so the start has to come
    // first.
    ASSERT_TRUE(plugin->start(44100.0, kFrames, &error)) << error;
    EXPECT_EQ(plugin->latency(), probe::kLatency);
}

TEST(ClapProbeTest, TheMainLoopServesTheDescriptorTheTimerAndTheCallback) {
    auto plugin = probed();
    ASSERT_NE(plugin, nullptr);
    // The probe registers its timer and descriptor and asks for its callback while it is being
    // loaded, so all three are waiting before the loop has turned once.
    EXPECT_EQ(plugin->timers(), 1u);
    EXPECT_EQ(plugin->fds(), 1u);
    EXPECT_TRUE(plugin->callbackRequested());
    // The byte waits already: the first turn calls on_fd, which reads it.
    plugin->runOnce(1000);
    EXPECT_EQ(seen().fdCalls, 1);
    EXPECT_EQ(seen().lastFdFlags, static_cast<uint32_t>(CLAP_POSIX_FD_READ));
    EXPECT_EQ(seen().mainCallbacks, 1);
    // The number of turns is bounded, so a timer that never fires ends in a failed check and not
    // in a hang.
    for (int i = 0; i < 100 && seen().timerCalls < 2; ++i) plugin->runOnce(50);
    EXPECT_GE(seen().timerCalls, 2);  // again and again
    EXPECT_EQ(seen().lastTimer, plugin->calls(HostCall::registerTimer)[0].b);
    EXPECT_EQ(seen().fdCalls, 1);  // nothing more to read
    EXPECT_EQ(seen().mainCallbacks, 1);
}

TEST(ClapProbeTest, FindsPresetsThroughDiscoveryAndLoadsThemByKey) {
    auto plugin = probed();
    ASSERT_NE(plugin, nullptr);
    std::vector<std::string> errors;
    // Discovery works on the module alone and needs no instance; only loading a preset does.
    const std::vector<claphost::Preset> presets =
        claphost::discoverPresets(plugin->module(), &errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name, "Quiet");
    EXPECT_EQ(presets[1].loadKey, "loud");
    for (const claphost::Preset& p : presets) {
        EXPECT_EQ(p.provider, "org.brakvane.tests.probe-presets");
        EXPECT_EQ(p.locationKind, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
        EXPECT_TRUE(p.location.empty());
        EXPECT_EQ(p.flags, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
        EXPECT_EQ(p.pluginIds, std::vector<std::string>{kProbeId});
        EXPECT_EQ(p.creators, std::vector<std::string>{"Brakvane tests"});
    }
    // The plug-in answers a load twice: by its result and by a call back to the host, which logs
    // the key on success and the message on failure.
    ASSERT_TRUE(plugin->loadPreset(presets[1]));
    EXPECT_EQ(*plugin->parameter(kGain), 2.0);
    const auto loaded = plugin->calls(HostCall::presetLoaded);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].text, "loud");
    EXPECT_FALSE(plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", "none"));
    ASSERT_EQ(plugin->calls(HostCall::presetError).size(), 1u);
    EXPECT_EQ(plugin->calls(HostCall::presetError)[0].text, "none: no such preset");
}

// The instance goes out of scope while still processing. CLAP requires a plug-in to be deactivated
// before it is destroyed, so the host's destructor has to make up for the missing stop and
// deactivate.
TEST(ClapProbeTest, StopsAndDeactivatesBeforeItDestroysAProcessingInstance) {
    {
        auto plugin = probed();
        ASSERT_NE(plugin, nullptr);
        std::string error;
        ASSERT_TRUE(plugin->start(44100.0, kFrames, &error)) << error;
    }
    EXPECT_EQ(seen().stops, 1);
    EXPECT_EQ(seen().deactivations, 1);
    EXPECT_EQ(seen().destroys, 1);
}

// The registers of the main loop, with the calls made as a plug-in makes them: a pipe's reading
// end and a timer registered through the host's extensions, changed and unregistered again.
TEST(ClapProbeTest, TheHostsRegistersOfTimersAndDescriptorsAnswerAsTheInterfaceSays) {
    auto plugin = probed(probe::kProbeOtherId);  // one that registers nothing itself
    ASSERT_NE(plugin, nullptr);
    const clap_host_t* host = plugin->host();
    const auto* fds = static_cast<const clap_host_posix_fd_support_t*>(
        host->get_extension(host, CLAP_EXT_POSIX_FD_SUPPORT));
    const auto* timers = static_cast<const clap_host_timer_support_t*>(
        host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
    ASSERT_NE(fds, nullptr);
    ASSERT_NE(timers, nullptr);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_TRUE(fds->register_fd(host, ends[0], CLAP_POSIX_FD_READ));
    EXPECT_FALSE(fds->register_fd(host, ends[0], CLAP_POSIX_FD_READ));  // once only
    // Starts as the invalid id, so the check below shows that the host wrote a real one.
    clap_id timer = CLAP_INVALID_ID;
    EXPECT_TRUE(timers->register_timer(host, 1, &timer));
    EXPECT_NE(timer, CLAP_INVALID_ID);
    EXPECT_EQ(plugin->fds(), 1u);
    EXPECT_EQ(plugin->timers(), 1u);
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    // This plug-in has no descriptor or timer callbacks of its own, so the turn also shows that
    // the loop copes with a ready descriptor nobody reads.
    plugin->runOnce(50);  // the descriptor is ready: the loop does not wait
    EXPECT_TRUE(fds->modify_fd(host, ends[0], CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR));
    EXPECT_TRUE(fds->unregister_fd(host, ends[0]));
    EXPECT_FALSE(fds->unregister_fd(host, ends[0]));
    EXPECT_TRUE(timers->unregister_timer(host, timer));
    EXPECT_FALSE(timers->unregister_timer(host, timer));
    EXPECT_EQ(plugin->fds() + plugin->timers(), 0u);
    const auto registered = plugin->calls(HostCall::registerFd);
    // The refused second registration is logged as well, hence two entries for one registered
    // descriptor.
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[0].a, static_cast<uint32_t>(ends[0]));
    EXPECT_EQ(registered[0].b, static_cast<uint32_t>(CLAP_POSIX_FD_READ));
    EXPECT_EQ(plugin->calls(HostCall::registerTimer)[0].b, timer);
    // Closed only after being unregistered: otherwise the loop would poll a closed number, or one
    // the system had since given to another file.
    close(ends[0]);
    close(ends[1]);

    // A callback asked for, from any thread, comes on the next turn of the loop.
    host->request_callback(host);
    EXPECT_TRUE(plugin->callbackRequested());
    plugin->runOnce(0);
    EXPECT_FALSE(plugin->callbackRequested());
}

}  // namespace
