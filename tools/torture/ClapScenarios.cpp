/*
 * Each scenario puts a CLAP plug-in through one kind of unusual host behaviour, then judges it by
 * the blocks it still delivers. Most of them borrow the context's rig; the two that upset
 * activation itself load an instance of their own and hand it to the context at the end. Blocks
 * normally go through the rig, while HandBlock calls process directly where the rig's checks would
 * get in the way. The tool's own plug-in is held to stricter demands than others, which in the
 * hostile cases need only write their output. Scenarios that disturb parameters or state finish by
 * restoring values or checking recovery, so an early return after a failure skips that part.
 */
#include "ClapScenarios.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "HostWindow.h"

namespace torture {

namespace {

using claphost::HostCall;
using claphost::Plugin;

// Also the largest block that ClapRig::restore prepares, so valid event times in a block of this
// size run from 0 to 511.
constexpr int32_t kFrames = 512;
// A float holds this number exactly, so comparing with == finds samples the plug-in never touched.
// It also lies far outside the level of normal audio.
constexpr float kUnwritten = -12345.25f;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Buffers for blocks the scenario hands over itself, outside the rig's bounds: a quiet sine in,
// the outputs marked before each call.
class HandBlock {
public:
    // At least one channel and one frame are allocated, so the pointers handed to process refer to
    // real storage even for a plug-in with no inputs or a block of 0 frames.
    HandBlock(const Plugin& p, uint32_t frames)
        : frames_(frames),
          in_(std::max(p.mainChannels(true), 1u), std::vector<float>(std::max(frames, 1u))),
          out_(std::max(p.mainChannels(false), 1u), std::vector<float>(std::max(frames, 1u))) {
        for (auto& c : in_)
            for (uint32_t i = 0; i < frames; ++i) c[i] = 0.25f * std::sin(0.05f * float(i));
        for (auto& c : in_) ins_.push_back(c.data());
        for (auto& c : out_) outs_.push_back(c.data());
    }
    // One call of frames (the buffers' own unless told), and what its output is.
    Block play(Plugin& p, std::optional<uint32_t> frames = std::nullopt) {
        // Marked anew for each call, or samples left by the previous block would pass for output
        // of this one.
        for (auto& c : out_) std::fill(c.begin(), c.end(), kUnwritten);
        const uint32_t n = frames.value_or(frames_);
        p.process(ins_.data(), outs_.data(), n);
        Block b;
        // Stops at the channels the plug-in really has: the spare buffer of a plug-in without
        // outputs keeps its mark and must not count as unwritten.
        for (size_t c = 0; c < out_.size() && c < p.mainChannels(false); ++c)
            for (uint32_t i = 0; i < std::min(n, frames_); ++i) {
                const float v = out_[c][i];
                // One marked sample makes the whole block unwritten, and one NaN or infinity makes
                // it not finite. With 0 frames nothing is looked at and the block keeps its
                // initial flags.
                if (v == kUnwritten)
                    b.written = false;
                else if (!std::isfinite(v))
                    b.finite = false;
            }
        return b;
    }

private:
    uint32_t frames_;
    std::vector<std::vector<float>> in_, out_;
    // These point into the vectors above, which must therefore not be resized once the constructor
    // is done.
    std::vector<float*> ins_, outs_;
};

// The first parameter a host may write, or -1.
int32_t firstWritable(const ClapRig& rig) {
    for (int32_t i = 0; i < rig.parameterCount(); ++i)
        if (rig.writable(i)) return i;
    return -1;
}

// A block of the rig that need only be written, or for ours finite as well.
bool survived(Context& c, const Block& block, const std::string& where) {
    // For ours the block must pass in full. Another plug-in may answer nonsense with NaN and still
    // survive, as long as it wrote every sample.
    if (c.ours()) return c.expectOk(block, "(ours) " + where);
    return block.written || c.report.fail(where + ": " + block.problem());
}

// What the host noticed was broken since mark.
size_t brokenSince(const Plugin& p, size_t mark) {
    // mark is the length of the log taken earlier, so breaches from before the scenario are left
    // out of the count.
    return p.calls(HostCall::ruleBroken).size() - mark;
}

// A thread of its own that the host takes for its main one while it lives, and that runs what it
// is given, one call at a time, while the caller waits: the caller's own thread is then the
// audio thread alone, as in a host whose user interface runs elsewhere.
class MainThread {
public:
    // The new thread may run serve before this body begins, which works because thread_ is the
    // last member and the mutex, condition and flags exist by then. Waiting for started_ makes
    // sure that id_ is set before the host is given it.
    explicit MainThread(Plugin& p) : plugin_(p), thread_([this] { serve(); }) {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return started_; });
        plugin_.setMainThread(id_);
    }
    ~MainThread() {
        // The host stops taking the worker for its main thread while the worker still lives; only
        // then does the empty work end its loop, so that join can return.
        plugin_.setMainThread();
        run({});
        thread_.join();
    }
    // An empty work ends the thread.
    void run(std::function<void()> work) {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ = std::move(work);
        pending_ = true;
        ready_.notify_all();
        // Waiting releases the mutex, which lets serve pick up the work, and returns only once
        // serve has cleared pending_. The call is thus finished when run returns, and work may
        // refer to the caller's locals.
        ready_.wait(lock, [this] { return !pending_; });
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        id_ = std::this_thread::get_id();
        started_ = true;
        ready_.notify_all();
        for (;;) {
            ready_.wait(lock, [this] { return pending_; });
            const bool last = !work_;
            // Runs with mutex_ held, so work must not call run on the same object: it would wait
            // for a lock its own thread holds.
            if (work_) work_();
            pending_ = false;
            ready_.notify_all();
            if (last) return;
        }
    }

    Plugin& plugin_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::function<void()> work_;
    bool pending_ = false, started_ = false;
    std::thread::id id_;
    // Declared last on purpose, since members are constructed in this order and the thread uses
    // all of those above from its first moment.
    std::thread thread_;
};

}  // namespace

void clapOddBounds(Context& c) {
    // An instance of its own, as the activations here go past the rig and would leave its stored
    // rate and block size out of step with the plug-in.
    auto loaded = c.load();
    if (!loaded) return;
    Plugin& p = static_cast<ClapRig&>(*loaded).plugin();
    const struct {
        const char* what;
        // block is what gets played, apart from max: an activation up to INT32_MAX is tried with
        // blocks of 512, as buffers of the full size would be out of proportion.
        uint32_t min, max, block;
        bool allowed;  // within the interface's 1 <= min <= max <= INT32_MAX
        int blocks;
    } cases[] = {
        {"1 to 1", 1, 1, 1, true, 4096},
        {"4096 to 4096", 4096, 4096, 4096, true, 20},
        {"1 to INT32_MAX", 1, uint32_t(INT32_MAX), 512, true, 20},
        {"512 to 64, the least above the most", 512, 64, 64, false, 20},
        {"0 to 512", 0, 512, 512, false, 20},
        {"1 to UINT32_MAX, past INT32_MAX", 1, UINT32_MAX, 512, false, 20},
    };
    for (const auto& k : cases) {
        const std::string where = std::string("activated at ") + k.what;
        std::string error;
        // A refusal is an acceptable answer and moves on to the next case. Only ours must accept,
        // and only for legal bounds up to 4096 frames, so even it may refuse 1 to INT32_MAX.
        if (!p.activate(44100.0, k.min, k.max, &error)) {
            if (c.ours() && k.allowed && k.max <= 4096)
                c.report.fail("(ours) " + where + ": refused");
            continue;
        }
        if (!p.startProcessing()) {
            c.report.fail(where + ": start_processing refused");
            p.deactivate();
            continue;
        }
        HandBlock hand(p, k.block);
        for (int b = 0; b < k.blocks; ++b) {
            const Block block = hand.play(p);
            // Legal bounds demand good output from any plug-in, the others only that it survives.
            // Either way the loop is merely left, so that the stop and deactivate below still run
            // before the next activation.
            if (k.allowed ? !c.expectOk(block, where) : !survived(c, block, where)) break;
        }
        p.stopProcessing();
        p.deactivate();
    }
    c.main = std::move(loaded);  // the closing check processes it from here
}

void clapZeroFrames(Context& c) {
    ClapRig* rig = clapRig(c);
    if (!rig) return;
    Plugin& p = rig->plugin();
    const int32_t parameter = firstWritable(*rig);
    // ClapRig::processBlock leaves out blocks of 0 frames, so these calls have to reach the
    // plug-in through a HandBlock.
    HandBlock hand(p, 0);
    for (int k = 0; k < 100; ++k) {
        // Each call of no frames brings events, as a host that hands them over between blocks.
        if (parameter >= 0 && k % 3 == 0) rig->setParameter(parameter, float(k % 7) / 6.0f);
        if (k % 3 == 1) p.inputEvents().note(CLAP_EVENT_NOTE_ON, 60, 0, 0.8, 0);
        if (k % 3 == 2) {
            VstTimeInfo t{};
            t.sampleRate = 44100.0;
            // Calls 2, 5 and 8 place the transport at 1, 2.5 and 4 quarter notes: it claims to
            // play and moves on, although no frames pass in between.
            t.ppqPos = 0.5 * k;
            t.tempo = 120.0;
            t.flags = kVstPpqPosValid | kVstTempoValid | kVstTransportPlaying;
            p.inputEvents().transport(claphost::transportOf(t), 0);
        }
        hand.play(p);
        // The empty calls give no output to judge, so every tenth one is followed by a real block,
        // which must be written and finite for any plug-in.
        if (k % 10 == 9 &&
            !c.expectOk(rig->process(kFrames, sine(0.25f)),
                        "a block after " + std::to_string(k + 1) + " calls of 0 frames"))
            return;
    }
    rig->resetParameters();
}

void clapEventsOdd(Context& c) {
    ClapRig* rig = clapRig(c);
    if (!rig) return;
    Plugin& p = rig->plugin();
    claphost::EventList& events = p.inputEvents();
    std::vector<clap_id> ids;
    for (int32_t i = 0; i < rig->parameterCount(); ++i)
        if (rig->writable(i)) ids.push_back(rig->info(i).id);
    // A plug-in with nothing writable still gets events, addressed to id 0, whether or not it has
    // such a parameter.
    const uint32_t first = ids.empty() ? 0 : ids[0];
    auto value = [](clap_id id, double v, uint32_t time) {
        clap_event_param_value_t e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        // In CLAP, -1 for the note, port, channel and key matches anything, so the value applies
        // to the parameter as a whole and not to one voice.
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = v;
        return e;
    };
    // Each a block's events, as a host that gets its lists wrong hands them over.
    const std::vector<std::pair<const char*, std::function<void()>>> blocks = {
        {"events out of order",
         [&] {
             // The values follow from the time: 400 % 3 = 1 gives 0.5, 300 gives 0 and 200 gives
             // 1. They are plain values, not scaled to the parameter's range.
             for (uint32_t t : {400u, 300u, 200u, 100u, 0u, 511u, 1u}) {
                 for (clap_id id : ids) events.append(value(id, (t % 3) / 2.0, t).header);
                 events.append(value(first, 0.5, t).header);
             }
         }},
        {"events at and past the block's end",
         [&] {
             // For a block of 512 frames the last valid time is 511, so 512 is the nearest one
             // outside and UINT32_MAX the farthest.
             for (uint32_t t : {512u, 513u, 5120u, UINT32_MAX}) {
                 for (clap_id id : ids) events.append(value(id, 1.0, t).header);
                 events.note(CLAP_EVENT_NOTE_ON, 60, 0, 1.0, t);
                 events.midi(0x90, 64, 100, t);
             }
         }},
        {"a thousand values at one frame",
         [&] {
             // Testing for an empty list in the condition also keeps the modulo below from
             // dividing by zero.
             for (int k = 0; k < 1000 && !ids.empty(); ++k)
                 events.add(value(ids[k % ids.size()], (k % 11) / 10.0, 7).header);
         }},
        {"values outside the range, NaN and infinite",
         [&] {
             uint32_t t = 0;
             // The time wraps at the block length, so it stays valid however many parameters there
             // are, and only the values are wrong.
             for (double v : {-1.0, 2.0, 1e300, -1e300, kNaN, kInf, -kInf})
                 for (clap_id id : ids) events.add(value(id, v, t++ % kFrames).header);
         }},
        {"parameters it does not have, and modulations",
         [&] {
             events.add(value(CLAP_INVALID_ID, 0.5, 0).header);
             events.add(value(123456, 0.5, 1).header);
             for (clap_id id : ids)
                 for (double amount : {1e30, -1e30, kNaN, 0.5}) events.paramMod(id, amount, 2);
         }},
        {"events of unknown types, spaces and sizes",
         [&] {
             // e is built afresh before each change, so that each event is odd in one respect
             // alone: its type, then its space, then its size.
             auto e = value(first, 0.5, 3);
             e.header.type = 999;
             events.add(e.header);
             e = value(first, 0.5, 4);
             e.header.space_id = 77;
             events.add(e.header);
             e = value(first, 0.5, 5);
             e.header.size = sizeof(clap_event_header_t);  // cut to its header
             events.add(e.header);
             // More than the event: the bytes after it are ours, and zero.
             struct {
                 // The header announces sizeof longer, which takes in the 64 bytes. Keeping them
                 // in the same struct means that whoever reads by the announced size stays inside
                 // this object.
                 clap_event_param_value_t event;
                 uint8_t after[64];
             } longer{value(first, 0.5, 6), {}};
             longer.event.header.size = sizeof longer;
             events.add(longer.event.header);
         }},
        {"notes with wildcards, keys and channels outside their ranges",
         [&] {
             // 128 and 16 are the first key and channel above MIDI's ranges of 0 to 127 and 0 to
             // 15, and -1 is CLAP's wildcard. Key 60 on channel 0 keeps one ordinary pair among
             // the twelve.
             for (int16_t key : {int16_t(-1), int16_t(128), int16_t(32767), int16_t(60)})
                 for (int16_t channel : {int16_t(-1), int16_t(16), int16_t(0)}) {
                     events.note(CLAP_EVENT_NOTE_ON, key, channel, kNaN, 10, 5, 77);
                     events.note(CLAP_EVENT_NOTE_ON, key, channel, 2.0, 11, -1, -1);
                     events.note(CLAP_EVENT_NOTE_CHOKE, key, channel, 0.0, 12);
                     events.note(CLAP_EVENT_NOTE_END, key, channel, 0.0, 13);
                     events.note(CLAP_EVENT_NOTE_OFF, key, channel, -1.0, 14);
                 }
             clap_event_note_expression_t x{};
             x.header = {sizeof x, 20, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0};
             x.expression_id = 99;
             x.note_id = x.port_index = x.channel = x.key = -1;
             x.value = kInf;
             events.add(x.header);
         }},
        {"MIDI of odd bytes, MIDI 2 and SysEx",
         [&] {
             // 0x00 and 0x7F lack the high bit that marks a status byte, and both data bytes lie
             // above the limit of 127.
             for (int status : {0x00, 0x7F, 0x80, 0x9F, 0xF0, 0xF7, 0xFF})
                 events.midi(uint8_t(status), 0xFF, 0x80, 30, 3);
             clap_event_midi2_t two{};
             two.header = {sizeof two, 31, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI2, 0};
             two.data[0] = 0x40903C00u;
             two.data[1] = 0xFFFFFFFFu;
             events.add(two.header);
             // The event carries only a pointer to these bytes and is read when the block is
             // processed, after this function has returned, so they must be static.
             static const uint8_t payload[64] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
             clap_event_midi_sysex_t sysex{};
             sysex.header = {sizeof sysex, 32, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
             sysex.buffer = payload;
             // Counts all 64 bytes, although the 0xF7 that ends a SysEx message is already the
             // sixth.
             sysex.size = sizeof payload;
             events.add(sysex.header);
         }},
        {"transports inside the block that make no sense",
         [&] {
             clap_event_transport_t t{};
             // Sets all eight flags of a CLAP transport, so the plug-in is told that every one of
             // the fields below is valid.
             t.flags = 0xFF;
             t.tempo = kNaN;
             t.tempo_inc = kInf;
             t.song_pos_beats = std::numeric_limits<int64_t>::min();
             t.bar_start = std::numeric_limits<int64_t>::max();
             // The loop starts at beat 8 and ends at beat 0, so its length is negative.
             t.loop_start_beats = 8 * CLAP_BEATTIME_FACTOR;
             t.loop_end_beats = 0;
             t.bar_number = -5;
             events.transport(t, 100);
             // t is reused, so the endless tempo increment, the bar start and the reversed loop
             // stay in place for the second and third events.
             t.tempo = -120.0;
             t.tsig_num = 0;
             t.tsig_denom = 0;
             t.song_pos_beats = 0;
             events.transport(t, 200);
             t.tempo = 1e300;
             t.tsig_num = 65535;
             t.tsig_denom = 3;
             events.transport(t, 300);
         }},
    };
    for (const auto& [what, fill] : blocks) {
        fill();
        if (!survived(c, rig->process(kFrames, sine(0.25f)), what)) return;
    }
    rig->resetParameters();
    expectRecovery(c, *rig, "odd events");
}

void clapStateGarbage(Context& c) {
    if (!clapInfo(c).state) return c.report.note("no state extension");
    ClapRig* rig = clapRig(c);
    if (!rig) return;
    Plugin& p = rig->plugin();
    std::vector<uint8_t> good;
    if (!c.report.expect(p.saveState(&good), "state.save refused")) return;

    // A fixed seed makes the random bytes the same in every run, so a failing case can be
    // repeated.
    std::mt19937 random(7);
    auto noise = [&](size_t n) {
        std::vector<uint8_t> bytes(n);
        for (auto& b : bytes) b = uint8_t(random());
        return bytes;
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {{"no bytes", {}}};
    for (size_t n : {1, 3, 4, 8, 16, 100, 4096, 1 << 20})
        cases.push_back({std::to_string(n) + " random bytes", noise(n)});
    // Every prefix of the real state, and the real state with each byte turned over (the first
    // 512 of either), and with bytes after it.
    for (size_t n = 0; n < good.size() && n < 512; ++n)
        cases.push_back({"the state cut to " + std::to_string(n) + " bytes",
                         std::vector<uint8_t>(good.begin(), good.begin() + n)});
    // The exclusive or with 0xFF inverts all eight bits, 0x01 becoming 0xFE, so the byte is
    // certain to change. Lengths are kept and each case has one wrong byte.
    for (size_t i = 0; i < good.size() && i < 512; ++i) {
        std::vector<uint8_t> flipped = good;
        flipped[i] ^= 0xFF;
        cases.push_back({"the state with byte " + std::to_string(i) + " turned over", flipped});
    }
    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 64, 0xAB);
    cases.push_back({"the state and 64 bytes after it", longer});
    for (const auto& [what, bytes] : cases) {
        // The answer is ignored, since the plug-in may take or refuse such bytes; what counts is
        // the block after it. The loads build on one another, as the real state is not set again
        // in between.
        p.loadState(bytes);
        if (!survived(c, rig->process(kFrames, sine(0.25f)), "after " + what)) return;
    }

    // Streams of odd shapes: a byte a call, and one that fails halfway or at once.
    const bool byBytes = p.loadState(good, {1, -1});
    if (c.ours()) c.report.expect(byBytes, "(ours) the real state refused, a byte a read");
    survived(c, rig->process(kFrames, sine(0.25f)), "after the state a byte a read");
    std::vector<uint8_t> now;
    if (c.ours())
        c.report.expect(p.saveState(&now) && now == good,
                        "(ours) the state read a byte a call does not read back as it was");
    // A state of 200 bytes breaks off after 100. Ours must then refuse it and keep what it had,
    // which the save below compares with the state loaded just before.
    const bool broken = p.loadState(good, {0, int64_t(good.size() / 2)});
    if (c.ours()) {
        c.report.expect(!broken, "(ours) took a state whose stream failed halfway");
        c.report.expect(p.saveState(&now) && now == good,
                        "(ours) a stream that failed halfway changed the state");
    }
    survived(c, rig->process(kFrames, sine(0.25f)), "after a stream that failed halfway");
    std::vector<uint8_t> pieces;
    const bool saved = p.saveState(&pieces, {1, -1});
    if (c.ours())
        c.report.expect(saved && pieces == good,
                        "(ours) saved a byte a write, the state is not the one saved at once");
    // Fails before the first byte and then after three. A save that could not write everything
    // must not claim success.
    for (int64_t after : {0, 3}) {
        const bool answered = p.saveState(&pieces, {0, after});
        if (c.ours())
            c.report.expect(!answered,
                            "(ours) state.save answered true into a stream that failed "
                            "after " +
                                std::to_string(after) + " bytes");
    }

    // Asked of every plug-in: whatever the garbage did, a state it saved itself must still load,
    // and this also brings back the settings from the start.
    c.report.expect(p.loadState(good), "the real state refused after the garbage");
    if (c.ours())
        c.report.expect(p.saveState(&now) && now == good,
                        "(ours) the real state set again does not read back as it was");
    expectRecovery(c, *rig, "states of garbage");
}

void clapThreadsAllowed(Context& c) {
    ClapRig* rig = clapRig(c);
    if (!rig) return;
    Plugin& p = rig->plugin();
    // From here to the end the host's rules are meant to be followed, unlike in the other
    // scenarios, and letThrough is put back on the way out because the rig is shared.
    p.setRules(Plugin::Rules::keep);
    const size_t mark = p.calls(HostCall::ruleBroken).size();
    // Joins before returning, so the calls happen one after another on different threads and never
    // at the same time.
    auto on = [](const std::function<void()>& work) { std::thread(work).join(); };

    // The audio thread is symbolic: every block on a thread of its own, processing stopped and
    // started on others, the main thread among them.
    on([&] { p.stopProcessing(); });
    on([&] { p.startProcessing(); });
    for (int b = 0; b < 40; ++b) {
        Block block;
        on([&] { block = rig->process(kFrames, sine(0.25f)); });
        if (!c.expectOk(block, "block " + std::to_string(b) + " on a thread of its own")) break;
    }
    // Here the calling thread takes the part of the audio thread itself, which is allowed as long
    // as no other thread processes.
    p.stopProcessing();
    p.startProcessing();
    c.expectOk(rig->run(4, kFrames, sine(0.25f)), "blocks on the main thread again");

    // The main thread's calls while another thread processes: states saved and loaded,
    // parameters and their texts read.
    std::atomic<bool> done{false};
    Block worst;
    std::thread audio([&] {
        for (int b = 0; b < 200; ++b) {
            const Block block = rig->process(kFrames, sine(0.25f));
            // Keeps the first bad block only. The audio thread alone writes worst, and the main
            // thread reads it after the join, so it needs no lock.
            if (!block.ok() && worst.ok()) worst = block;
        }
        done = true;
    });
    int rounds = 0;
    bool loadsRefused = false;
    while (!done) {
        std::vector<uint8_t> state;
        // The load stands on the left of the || so that it runs in every round; the other way
        // round, one refusal would end all further loads.
        if (p.saveState(&state)) loadsRefused = !p.loadState(state) || loadsRefused;
        for (int32_t i = 0; i < rig->parameterCount(); ++i)
            if (rig->writable(i)) {
                // Reads from the plug-in directly, because the rig's parameter() may flush waiting
                // events, and a flush must not run beside process.
                const auto v = p.parameter(rig->info(i).id);
                if (v) p.valueText(rig->info(i).id, *v);
            }
        ++rounds;
    }
    audio.join();
    c.expectOk(worst, "blocks while the main thread saved and loaded states");
    if (c.ours()) c.report.expect(!loadsRefused, "(ours) a state it saved was refused");
    // A breach here would mean that the scenario made an illegal call, so the text of the last one
    // is reported to help find it.
    c.report.expect(brokenSince(p, mark) == 0,
                    "the scenario broke a rule itself: " +
                        (brokenSince(p, mark) ? p.calls(HostCall::ruleBroken).back().text : ""));
    p.setRules(Plugin::Rules::letThrough);
    c.report.note(std::to_string(rounds) + " rounds of main-thread calls");
}

void clapWrongThreads(Context& c) {
    ClapRig* rig = clapRig(c);
    if (!rig) return;
    Plugin& p = rig->plugin();
    const size_t mark = p.calls(HostCall::ruleBroken).size();
    const int32_t parameter = firstWritable(*rig);
    auto worker = [](const std::function<void()>& work) { std::thread(work).join(); };
    {
        // From here the rig's thread processes as the audio thread, the main thread is another.
        MainThread main(p);
        // Between blocks, each a main-thread call made where hosts are known to make it.
        const std::vector<std::pair<const char*, std::function<void()>>> calls = {
            {"state.save and state.load on a worker thread, as an autosave",
             [&] {
                 worker([&] {
                     std::vector<uint8_t> state;
                     if (p.saveState(&state)) p.loadState(state);
                 });
             }},
            {"parameters, their texts and the latency read on the audio thread",
             [&] {
                 for (int32_t i = 0; i < rig->parameterCount(); ++i)
                     if (rig->writable(i)) {
                         const auto v = p.parameter(rig->info(i).id);
                         if (const auto text = p.valueText(rig->info(i).id, v.value_or(0.0)))
                             p.textValue(rig->info(i).id, *text);
                     }
                 p.latency();
             }},
            {"deactivate and activate on the audio thread",
             [&] {
                 // Stopping and starting belong on this thread; it is the deactivate and activate
                 // in between that CLAP reserves for the main thread. Rate and block size stay as
                 // they were, so the rig's buffers still fit.
                 p.stopProcessing();
                 p.deactivate();
                 p.activate(rig->rate(), 1, uint32_t(rig->maxBlock()));
                 p.startProcessing();
             }},
            {"a preset loaded on a worker thread",
             [&] {
                 if (rig->programCount() > 0)
                     worker([&] { rig->setProgram(1 % rig->programCount()); });
             }},
            {"a value flushed on a worker thread while inactive",
             [&] {
                 if (parameter < 0) return;
                 // Deactivation and activation go through the real main thread here, so that the
                 // flush on the worker is the only call out of place. The value has to be set
                 // after the deactivation, or no inactive flush would carry it.
                 main.run([&] { rig->deactivate(); });
                 rig->setParameter(parameter, 0.5f);
                 worker([&] { p.flush(); });
                 main.run([&] { p.activate(rig->rate(), 1, uint32_t(rig->maxBlock())); });
                 // Finds the plug-in active already, so it only starts processing, on the thread
                 // that will process, and sets active_ again.
                 rig->activate();
             }},
        };
        for (const auto& [what, call] : calls) {
            call();
            if (!survived(c, rig->process(kFrames, sine(0.25f)), std::string("after ") + what))
                return;
        }
    }
    // The host knew them for what they were, so a plug-in's thread check was told the truth.
    c.report.expect(brokenSince(p, mark) > 0, "the host noticed none of the calls made wrongly");
    rig->resetParameters();
    expectRecovery(c, *rig, "calls from the wrong threads");
}

void clapLifeCycleBroken(Context& c) {
    auto loaded = c.load();
    if (!loaded) return;
    Plugin& p = static_cast<ClapRig&>(*loaded).plugin();
    HandBlock hand(p, kFrames);
    // Performs the step and then plays a block whatever state that leaves. Even from ours, output
    // is judged only while the plug-in is active, and then only for being finite, since it need
    // not be written when not processing.
    auto call = [&](const char* when, const std::function<void()>& step) {
        step();
        const Block block = hand.play(p);
        if (c.ours() && p.active())
            c.report.expect(block.finite, std::string("(ours) ") + when + ": output not finite");
    };
    // The steps build on each other, each starting from the state the last one left, so their
    // order matters. Start before activate, for instance, tests nothing of the kind once an
    // activation has gone through.
    call("process straight after init", [] {});
    call("start_processing before activate", [&] { p.startProcessing(); });
    call("stop_processing and deactivate before activate", [&] {
        p.stopProcessing();
        p.deactivate();
    });
    call("reset before activate", [&] { p.reset(); });
    call("activated, not processing", [&] { p.activate(44100.0, 1, kFrames); });
    // Still active from the step before at 44100, and now asked for another rate without a
    // deactivate in between.
    call("activated twice", [&] { p.activate(48000.0, 1, kFrames); });
    call("start_processing twice", [&] {
        p.startProcessing();
        p.startProcessing();
    });
    call("stop_processing twice", [&] {
        p.stopProcessing();
        p.stopProcessing();
    });
    call("deactivated twice", [&] {
        p.deactivate();
        p.deactivate();
    });
    c.main = std::move(loaded);  // the closing check processes it from here
}

void clapParameterTexts(Context& c) {
    ClapRig* rig = clapRig(c);
    if (!rig) return;
    Plugin& p = rig->plugin();
    // Calls the extension's functions directly, so that the scenario chooses the buffer and its
    // capacity itself.
    const auto* params = static_cast<const clap_plugin_params_t*>(p.extension(CLAP_EXT_PARAMS));
    if (!params || rig->parameterCount() == 0) return c.report.note("no parameters");
    const std::string huge(10000, '9');
    for (int32_t i = 0; i < rig->parameterCount(); ++i) {
        // These are the rows of the parameter table that the plug-in does not have; the rig's
        // constructor gave them this id.
        if (rig->info(i).id == CLAP_INVALID_ID) continue;
        const clap_param_info_t& info = rig->info(i);
        const std::string name = std::string("parameter ") + info.name;
        for (double v : {info.min_value, info.default_value, info.max_value, info.min_value - 1.0,
                         info.max_value + 1.0, 1e300, -1e300, kNaN, kInf}) {
            for (uint32_t capacity : {0u, 1u, 8u, 256u}) {
                // Guard bytes after the buffer: nothing may be written past its capacity.
                char buffer[256 + 16];
                std::memset(buffer, 0x5A, sizeof buffer);
                const bool answered =
                    params->value_to_text(p.plugin(), info.id, v, buffer, capacity);
                const std::string where =
                    name + " at " + str(v) + " into " + std::to_string(capacity) + " bytes";
                // Starts at the capacity and not at 256: with a capacity of 8, bytes 8 to 271 must
                // keep the pattern, and with 0 all of them.
                for (size_t k = capacity; k < sizeof buffer; ++k)
                    if (buffer[k] != 0x5A) {
                        c.report.fail(where + ": written past the buffer");
                        break;
                    }
                // A buffer of capacity 0 has no room for the closing zero, so nothing is asked of
                // it here.
                if (answered && capacity > 0)
                    c.report.expect(std::memchr(buffer, 0, capacity) != nullptr,
                                    where + ": answered true with no end of text in the buffer");
            }
        }
        for (const std::string& text :
             {std::string(), std::string("garbage"), huge, std::string("nan"), std::string("1e999"),
              std::string("-"), std::string("\xff\xfe")}) {
            double value = 12345.0;
            const bool answered = params->text_to_value(p.plugin(), info.id, text.c_str(), &value);
            // The ten thousand nines and 1e999 are too large for a double and may parse to
            // infinity, and nan is a valid word for strtod, so a simple parser would let them
            // through. Refusing the text is fine.
            if (c.ours() && answered)
                c.report.expect(std::isfinite(value), "(ours) " + name + ": text of " +
                                                          std::to_string(text.size()) +
                                                          " characters read as " + str(value));
        }
    }
    c.expectOk(rig->run(4, kFrames, sine(0.25f)), "after the texts");
}

void clapEditorOpenClose(Context& c) {
    if (!clapInfo(c).editor) return c.report.note("no editor for an X11 window");
    HostWindow window;
    if (!window.ok()) return void(c.report.fail("no X display to open the editor in"));
    ClapRig* rig = clapRig(c);
    if (!rig) return;
    Plugin& p = rig->plugin();
    const auto turn = [&] { p.runOnce(0); };
    // Taken before the first open, as the plug-in may hold timers and descriptors without an
    // editor; each round has to come back to exactly these counts.
    const size_t timers = p.timers(), fds = p.fds();
    for (int round = 1; round <= 100; ++round) {
        const std::string when = "open " + std::to_string(round);
        std::string error;
        if (!p.openEditor(window.parent(), &error)) return void(c.report.fail(when + ": " + error));
        const auto size = p.editorSize();
        if (!size || size->first == 0 || size->second == 0)
            return void(c.report.fail(when + ": get_size gave no size"));
        // The predicate gets the number of windows inside the parent. The main loop is turned
        // while waiting, because the plug-in may need its timers or descriptors served before its
        // window appears.
        if (!window.waitFor([](int n) { return n > 0; }, turn))
            return void(c.report.fail(when + ": no window appeared inside the parent"));
        // Blocks while the editor is open, between turns of the main loop; hidden and shown.
        if (!c.expectOk(rig->process(kFrames, sine(0.25f)), when + ", a block")) return;
        turn();
        // Every tenth round, ten in all, hides and shows the editor before closing it, so both
        // ways to the close are covered.
        if (round % 10 == 0) {
            p.hideEditor();
            turn();
            p.showEditor();
        }
        p.closeEditor();
        // Waits here too, since windows vanish from the X server some time after the close, and
        // looking at once could report one that is about to go.
        if (!window.waitFor([](int n) { return n == 0; }, turn))
            return void(c.report.fail(when + ": a window was left in the parent after destroy"));
        if (p.timers() != timers || p.fds() != fds)
            return void(c.report.fail(
                when + ": the editor left " + std::to_string(p.timers() - timers) + " timers and " +
                std::to_string(p.fds() - fds) + " descriptors registered after destroy"));
    }
}

}  // namespace torture
