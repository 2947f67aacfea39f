// Parameters (from a second thread too), programs and MIDI as a careless VST 2 host sends them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ParameterTable.h"  // our parameters, for the checks that apply to ours alone
#include "Vst2Scenarios.h"

namespace torture {

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// The value must not be zero, or an untouched buffer would pass for terminated text. A request
// that happens to write 0x7F itself goes unnoticed.
constexpr char kCanary = 0x7F;

std::string at(int32_t index, float value) {
    return "parameter " + std::to_string(index) + " at " + str(value);
}

// Compares the representation, not the number: a NaN that comes back unchanged counts as the same,
// which == would deny, and 0.0 differs from -0.0, which == would hide.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Our readouts and the spare index: the setter stores nothing for them.
bool oursStores(int32_t index) {
    // The index check has to come first, because it keeps an index outside the table from reaching
    // kParameters.
    return isParameter(index) && kParameters[index].kind == ParameterKind::user;
}

// A text buffer of the given room with canary bytes behind it, to see what a request writes.
struct TextBuffer {
    // The 64 extra bytes belong to the same vector, so a write that runs up to 64 bytes past the
    // room is caught by overrun() and damages nothing else.
    explicit TextBuffer(size_t room) : room(room), bytes(room + 64, kCanary) {}
    char* data() { return bytes.data(); }
    // Covers the room as well as the bytes behind it, so even a lone terminator at the start
    // counts as a write.
    bool untouched() const {
        for (char b : bytes)
            if (b != kCanary) return false;
        return true;
    }
    // Looks only behind the room: with a room of 24, at bytes 24 to 87.
    bool overrun() const {
        for (size_t i = room; i < bytes.size(); ++i)
            if (bytes[i] != kCanary) return true;
        return false;
    }
    // A zero found behind the room does not count. text() relies on this: it builds a string only
    // when the end lies inside the room, and otherwise returns an empty one.
    bool terminated() const { return std::memchr(bytes.data(), 0, room) != nullptr; }
    std::string text() const { return terminated() ? std::string(bytes.data()) : std::string(); }

    size_t room;
    std::vector<char> bytes;
};

// The interface's SysEx event (type 6): its bytes live elsewhere, behind a pointer.
struct VstMidiSysexEvent {
    // The plug-in reads this through a VstEvent pointer, so the order and width of the fields are
    // fixed. With 8-byte pointers the five 32-bit fields take 20 bytes, 4 bytes of padding follow,
    // and the whole is 48 bytes.
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t dumpBytes;
    intptr_t resvd1;
    char* sysexDump;
    intptr_t resvd2;
};

// An event list as a host builds one: any number of events of any kind.
class Events {
public:
    // Type and size are written as given, whether or not they fit the event, so that a scenario
    // can announce something untrue. Status and data keep only their low 8 bits, with no masking
    // to MIDI's 7-bit data range.
    void midi(int status, int data1, int data2, int32_t delta = 0, int32_t type = kVstMidiType,
              int32_t byteSize = sizeof(VstMidiEvent)) {
        auto* e = new VstMidiEvent{};
        e->type = type;
        e->byteSize = byteSize;
        e->deltaFrames = delta;
        e->midiData[0] = char(status);
        e->midiData[1] = char(data1);
        e->midiData[2] = char(data2);
        // Each event has its own heap allocation, so the address kept in pointers_ stays good when
        // midi_ grows.
        midi_.emplace_back(e);
        pointers_.push_back(reinterpret_cast<VstEvent*>(e));
    }
    void sysex(const std::vector<char>& payload, int32_t delta = 0) {
        // The event points into this stored copy, not into the caller's vector. When payloads_
        // grows, the inner vectors are moved and keep their buffers, so earlier sysexDump pointers
        // stay valid.
        payloads_.push_back(payload);
        auto* e = new VstMidiSysexEvent{};
        e->type = kVstSysExType;
        e->byteSize = sizeof(VstMidiSysexEvent);
        e->deltaFrames = delta;
        e->dumpBytes = int32_t(payload.size());
        e->sysexDump = payloads_.back().data();
        sysex_.emplace_back(e);
        pointers_.push_back(reinterpret_cast<VstEvent*>(e));
    }
    // Builds the variable-length block that the interface expects. VstEvents already has space for
    // two pointers, so only those beyond two need more: 5 events add space for 3, and an empty
    // list still gets a whole, zeroed structure. The result points into block_ and lasts until the
    // next call of list() or the end of this object.
    VstEvents* list() {
        const size_t n = pointers_.size();
        block_.assign(sizeof(VstEvents) + sizeof(VstEvent*) * (n > 2 ? n - 2 : 0), 0);
        auto* events = reinterpret_cast<VstEvents*>(block_.data());
        events->numEvents = int32_t(n);
        for (size_t i = 0; i < n; ++i) events->events[i] = pointers_[i];
        return events;
    }

private:
    std::vector<std::unique_ptr<VstMidiEvent>> midi_;
    std::vector<std::unique_ptr<VstMidiSysexEvent>> sysex_;
    std::vector<std::vector<char>> payloads_;
    // Refers to events owned by midi_ and sysex_, in the order they were added across both kinds,
    // which is the order the plug-in sees.
    std::vector<VstEvent*> pointers_;
    std::vector<char> block_;
};

}  // namespace

// In every program (at most 16): each may route the signal through other stages.
void parameterValues(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    // The values inside the range first, so that they meet a state that no odd value has touched.
    const float values[] = {0.0f, 0.5f, 1.0f, -1.0f, 2.0f, kNaN, kInf, -kInf};
    // A plug-in without programs still gets one pass, in which setProgram is skipped; one with 128
    // programs gets 16.
    const int32_t programs = std::max(1, std::min(16, p.numPrograms()));
    for (int32_t program = 0; program < programs; ++program) {
        if (p.numPrograms() > 0) p.setProgram(program);
        // Read after the program change, so that the restoring below returns to this program's
        // values and not to those of the one before.
        const std::vector<float> baseline = readParameters(p);
        const std::string in = "program " + std::to_string(program) + ", ";
        for (int32_t i = 0; i < p.numParams(); ++i) {
            for (float v : values) {
                p.setParameter(i, v);
                // Both comparisons are false for NaN, so it falls among the values outside the
                // range.
                const bool inRange = v >= 0.0f && v <= 1.0f;
                // The setter of ours must keep every value bit for bit, including NaN, the
                // infinities and those outside 0..1; other plug-ins may clamp or refuse them.
                if (c.ours() && oursStores(i)) {
                    const float got = p.getParameter(i);
                    c.report.expect(sameBits(got, v),
                                    "(ours) " + in + at(i, v) + " answers " + str(got));
                }
                if (inRange)
                    c.report.expect(std::isfinite(p.getParameter(i)),
                                    in + at(i, v) + ": getParameter not finite");
                // A value inside the range must give a block that passes every check. After an odd
                // value the sound may be anything, and only a block that was not written is a
                // failure.
                const Block block = rig->process(64, sine(0.25f));
                if (inRange)
                    c.expectOk(block, in + at(i, v));
                else if (!block.written)
                    c.report.fail(in + at(i, v) + ": " + block.problem());
            }
            // Puts back all parameters and not just this one, in case the plug-in moved others
            // along with it. The next parameter then starts from the program's own values, and
            // expectRecovery shows whether an odd value has left something behind.
            for (int32_t k = 0; k < int32_t(baseline.size()); ++k) p.setParameter(k, baseline[k]);
            expectRecovery(c, *rig, in + "parameter " + std::to_string(i) + " restored");
        }
    }
}

void parameterIndices(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    const std::vector<float> before = readParameters(p);
    // One below the first valid index, one past the last, and one far away.
    for (int32_t index : {-1, p.numParams(), 10000}) {
        const std::string where = "index " + std::to_string(index);
        p.setParameter(index, 0.7f);
        const float got = p.getParameter(index);
        if (c.ours())
            c.report.expect(got == 0.0f,
                            "(ours) getParameter at " + where + " answers " + str(got));
        // Plug-ins other than ours may write some text here without a failure; for them the calls
        // only have to be survived.
        for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
            TextBuffer text(256);
            p.dispatch(opcode, index, 0, text.data());
            if (c.ours())
                c.report.expect(text.untouched(), "(ours) opcode " + std::to_string(opcode) +
                                                      " at " + where + " wrote into the buffer");
        }
        p.dispatch(effCanBeAutomated, index);
        // Compares every parameter with the state before the first bad index, so a write that
        // landed on a neighbour shows up. A negative result means no difference.
        const int32_t changed = firstDifference(before, readParameters(p));
        c.report.expect(changed < 0, "setParameter at " + where + " changed parameter " +
                                         std::to_string(changed));
    }
    c.expectOk(rig->run(4, 512, sine(0.25f)), "after the indices outside the range");
}

void scrambleSwitching(Context& c) {
    if (!c.ours()) return c.report.note("ours only");
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    rig->transport.tempo = 240.0;  // a bar a second: many slices and bar starts
    // The fixed seed repeats the same settings and block lengths in each run, so a block number in
    // a failure can be found again.
    std::mt19937 random(9);
    const float beats[] = {0.0f, 0.17f, 0.34f, 0.5f, 0.67f, 0.84f, 1.0f};
    const float sources[] = {0.0f, 0.5f, 1.0f};
    for (int b = 0; b < 600; ++b) {
        p.setParameter(kBeat, beats[random() % 7]);
        p.setParameter(kScrambleDry, float(random() % 2));
        p.setParameter(kScrambleWet, float(random() % 2));
        p.setParameter(kMix, float(random() % 1001) / 1000.0f);
        // The source and sync change in only 12 of the 600 blocks, so that the faster switches
        // above also run for a while under one setting.
        if (b % 50 == 0) {
            p.setParameter(kModSource, sources[random() % 3]);
            p.setParameter(kSync, float(random() % 2));
        }
        const int32_t frames = 1 + int32_t(random() % 2048);
        const Block block = rig->process(frames, noise(0.5f, b));
        // Stops at the first bad block, since a broken state would probably fail the blocks after
        // it too.
        if (!c.expectOk(block, "(ours) block " + std::to_string(b))) return;
        if (block.peak > 8.0f)
            return void(
                c.report.fail("(ours) block " + std::to_string(b) + ": peak " + str(block.peak)));
    }
}

void programNumbers(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    // Starts from program 1 where there is one: a plug-in that answers a bad number by falling
    // back to program 0 would otherwise look as if it had ignored it.
    if (p.numPrograms() > 1) p.setProgram(1);
    const int32_t current = p.program();
    const std::vector<float> before = readParameters(p);
    for (int32_t bad : {-1, p.numPrograms(), 1000}) {
        p.dispatch(effSetProgram, 0, bad);
        const std::string what = "effSetProgram " + std::to_string(bad);
        c.report.expect(p.program() == current, what + " changed the program from " +
                                                    std::to_string(current) + " to " +
                                                    std::to_string(p.program()));
        // The program number alone is not enough: a plug-in could keep it and still load other
        // values.
        const int32_t changed = firstDifference(before, readParameters(p));
        c.report.expect(changed < 0, what + " changed parameter " + std::to_string(changed));
    }
    c.expectOk(rig->run(4, 512, sine(0.25f)), "after the programs outside the range");
}

void chunkGarbage(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    if (!p.programsAreChunks()) return c.report.note("its programs are not chunks");
    std::mt19937 random(7);
    auto noise = [&](size_t n) {
        std::vector<uint8_t> bytes(n);
        for (auto& b : bytes) b = uint8_t(random());
        return bytes;
    };
    // Of a large chunk, the first bytes: every prefix and every byte turned over.
    constexpr size_t kLongest = 2048;
    // All cases of one kind are built before the first is set, so the good chunk and the other
    // kind's chunk come from a state that this kind's garbage has not touched. A chunk of 100
    // bytes makes 211 cases: 1 empty, 8 random, 100 prefixes, 100 with one byte turned over, 1 too
    // long and 1 of the other kind.
    for (const bool preset : {true, false}) {
        const std::string kind = preset ? "program chunk" : "bank chunk";
        const std::vector<uint8_t> good = p.chunk(preset);
        if (!c.report.expect(!good.empty(), "effGetChunk gave no " + kind)) continue;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {{"no bytes", {}}};
        for (size_t n : {1, 3, 4, 8, 16, 100, 4096, 1 << 20})
            cases.push_back({std::to_string(n) + " random bytes", noise(n)});
        // Starts at length 0 and stops short of the full length, so the intact chunk is never
        // among the cuts.
        for (size_t n = 0; n < good.size() && n < kLongest; ++n)
            cases.push_back({"the " + kind + " cut to " + std::to_string(n) + " bytes",
                             std::vector<uint8_t>(good.begin(), good.begin() + n)});
        for (size_t i = 0; i < good.size() && i < kLongest; ++i) {
            std::vector<uint8_t> flipped = good;
            // Inverts all eight bits, so the byte is sure to change: 0x0F becomes 0xF0.
            flipped[i] ^= 0xFF;
            cases.push_back(
                {"the " + kind + " with byte " + std::to_string(i) + " turned over", flipped});
        }
        std::vector<uint8_t> longer = good;
        longer.resize(good.size() + 64, 0xAB);
        cases.push_back({"the " + kind + " and 64 bytes after it", longer});
        // The other kind's chunk where this one belongs.
        cases.push_back({"the " + std::string(preset ? "bank" : "program") + " chunk as a " + kind,
                         p.chunk(!preset)});

        for (const auto& [what, bytes] : cases) {
            p.setChunk(bytes, preset);
            const Block block = rig->process(512, sine(0.25f));
            // Garbage may be accepted or refused, so the answer of setChunk is not looked at. Ours
            // must go on giving a good block; others only have to write one.
            if (c.ours()
                    ? !c.expectOk(block, "(ours) after " + what)
                    : !c.report.expect(block.written, "after " + what + ": " + block.problem()))
                return;
        }
        // setChunk must stay on the left of the ||: it has to run for every plug-in, to put the
        // real state back before the next kind, while a refusal counts only for ours.
        c.report.expect(p.setChunk(good, preset) || !c.ours(),
                        "(ours) the real " + kind + " refused after the garbage");
        if (c.ours())
            c.report.expect(p.chunk(preset) == good,
                            "(ours) the real " + kind + " set again does not read back as it was");
    }
    expectRecovery(c, *rig, "chunks of garbage");
}

void programNames(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    if (p.numPrograms() == 0) return c.report.note("no programs");
    auto name = [](size_t n) {
        // The letters run from A to Z and start again, so a lost or shifted character shows in the
        // text; 23 characters end in W.
        std::string s;
        for (size_t i = 0; i < n; ++i) s += char('A' + i % 26);
        return s;
    };
    // The current name, through a buffer of the interface's 24 bytes.
    auto read = [&](const std::string& after) {
        TextBuffer text(kVstMaxProgNameLen);
        p.dispatch(effGetProgramName, 0, 0, text.data());
        c.report.expect(!text.overrun(), "effGetProgramName wrote beyond 24 bytes " + after);
        c.report.expect(text.terminated(), "effGetProgramName gave no terminated text " + after);
        return text.text();
    };
    const std::string original = read("at first");
    p.setProgramName(name(23));
    // A plug-in may ignore renaming. This first try decides whether the names below are compared;
    // the checks on the buffer apply either way.
    const bool keeps = read("after a name of 23 characters") == name(23);
    if (c.ours()) c.report.expect(keeps, "(ours) a name of 23 characters was not kept");
    for (size_t length : {0, 23, 24, 200}) {
        p.setProgramName(name(length));
        const std::string after = "after a name of " + std::to_string(length) + " characters";
        const std::string got = read(after);
        // The 24 bytes include the terminator, so names of 24 and 200 characters must both read
        // back as their first 23, and a name of length 0 as empty text.
        if (keeps)
            c.report.expect(
                got == name(std::min<size_t>(length, 23)),
                "the name of " + std::to_string(length) + " characters reads \"" + got + "\"");
    }
    p.setProgramName(original);
    c.expectOk(rig->run(4, 512, sine(0.25f)), "after the names");
}

void programNameIndexed(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    // The two numbers next to the valid range must be answered with 0, and the buffer must stay as
    // it was.
    for (int32_t index : {-1, p.numPrograms()}) {
        TextBuffer text(kVstMaxProgNameLen);
        const intptr_t answer = p.dispatch(effGetProgramNameIndexed, index, 0, text.data());
        c.report.expect(answer == 0, "effGetProgramNameIndexed " + std::to_string(index) +
                                         " answered " + std::to_string(answer));
        c.report.expect(text.untouched(), "effGetProgramNameIndexed " + std::to_string(index) +
                                              " wrote into the buffer");
    }
    for (int32_t index = 0; index < p.numPrograms(); ++index) {
        TextBuffer text(kVstMaxProgNameLen);
        const intptr_t answer = p.dispatch(effGetProgramNameIndexed, index, 0, text.data());
        if (c.ours())
            c.report.expect(answer == 1, "(ours) effGetProgramNameIndexed " +
                                             std::to_string(index) + " answered " +
                                             std::to_string(answer));
        // A plug-in may leave the request unanswered, and then its buffer is not judged.
        if (answer)
            c.report.expect(!text.overrun() && text.terminated(),
                            "effGetProgramNameIndexed " + std::to_string(index) +
                                " wrote no terminated text within 24 bytes");
    }
}

void midiEmpty(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    for (int b = 0; b < 10; ++b) {
        Events none;
        const intptr_t answer = p.processEvents(none.list());
        if (c.ours())
            c.report.expect(answer == 1, "(ours) an empty list answered " + std::to_string(answer));
        if (!c.expectOk(rig->process(512, sine(0.25f)), "after an empty list")) return;
    }
    if (c.ours()) {
        const float activity = p.getParameter(kMidiActivity);
        c.report.expect(activity == 0.0f,
                        "(ours) empty lists raised the activity to " + str(activity));
    }
}

void midiOtherTypes(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    // Activity left from earlier MIDI would look as if the events below had caused it.
    if (c.ours()) drainActivity(*rig);
    // The filler is each byte's own position, 2 to 62, which stays below 0x80 as SysEx data must.
    // With the end byte the dump is 64 bytes long.
    std::vector<char> dump = {char(0xF0), 0x43};
    while (dump.size() < 63) dump.push_back(char(dump.size() & 0x7F));
    dump.push_back(char(0xF7));

    Events others;
    others.sysex(dump, 10);
    others.sysex({char(0xF0), 0x7E, 0x7F, 0x09, 0x01, char(0xF7)}, 20);
    // A plug-in that reads the bytes without looking at the type would take these for notes, and
    // the activity would rise.
    for (int32_t type : {0, 2, 3, 4, 5, 7, 100, -1})
        others.midi(0x90, 60, 100, 30, type);  // bytes that would be a note-on
    const intptr_t answer = p.processEvents(others.list());
    if (c.ours()) {
        c.report.expect(answer == 1, "(ours) the list answered " + std::to_string(answer));
        const float activity = p.getParameter(kMidiActivity);
        c.report.expect(activity == 0.0f,
                        "(ours) events that are not MIDI raised the activity to " + str(activity));
    }
    if (!c.expectOk(rig->process(512, sine(0.25f)), "after SysEx and unknown types")) return;

    Events wrongSizes;
    // Only the announced size is odd: the memory behind each event is a whole VstMidiEvent, so a
    // plug-in that ignores byteSize reads nothing foreign.
    for (int32_t size : {0, 1, 8, 1000, -1}) wrongSizes.midi(0xB0, 7, 100, 5, kVstMidiType, size);
    wrongSizes.sysex({}, 0);  // a SysEx of no bytes
    p.processEvents(wrongSizes.list());
    c.expectOk(rig->process(512, sine(0.25f)), "after events with odd sizes");
}

void midiMalformed(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    if (c.ours()) {
        drainActivity(*rig);
        Events masked;
        // In seven bits 0x80 is velocity 0, which makes a note-on a note-off and must not raise
        // the activity. 0x81 below is velocity 1 and must, which shows that the top bit is masked
        // and the event not simply dropped.
        masked.midi(0x9F, 60, 0x80);
        p.processEvents(masked.list());
        float activity = p.getParameter(kMidiActivity);
        c.report.expect(activity == 0.0f,
                        "(ours) velocity 0x80 raised the activity to " + str(activity));
        Events counts;
        counts.midi(0x9F, 60, 0x81);
        p.processEvents(counts.list());
        activity = p.getParameter(kMidiActivity);
        c.report.expect(activity == 1.0f,
                        "(ours) velocity 0x81 gave the activity " + str(activity));
    }
    // Covers all 256 values of the first byte in 64 lists of 20 events, among them 0 to 127, which
    // are no status bytes at all.
    for (int status = 0; status < 256; status += 4) {
        Events events;
        for (int s = status; s < status + 4; ++s) {
            // The remainder keeps each offset inside the block of 128 frames: status 200 lands on
            // frame 72. Within one list the offsets never go down, as four neighbours do not
            // straddle a multiple of 128.
            events.midi(s, 0x80 | s, 0xFF, s % 128);
            events.midi(s, 60, 0, s % 128);
            events.midi(s, 0xFF, 0x7F, s % 128);
            events.midi(s, s, s, s % 128);
            events.midi(0xFF, s, 0xF7, s % 128);  // a reset among them
        }
        p.processEvents(events.list());
        if (!c.expectOk(rig->process(128, sine(0.25f)),
                        "after status bytes from " + std::to_string(status)))
            return;
    }
}

void parametersFromSecondThread(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    vsthost::Plugin& p = rig->plugin();
    const int32_t n = p.numParams();
    std::atomic<bool> stop{false};
    // The other thread leaves its finding here, so that only this thread touches the report.
    std::atomic<bool> unreadable{false};
    std::atomic<long> changes{0};
    std::thread other([&] {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        // Without parameters the loop must not start, because the remainder by n would divide by
        // zero.
        while (!stop && n > 0) {
            const int32_t index = int32_t(random() % uint32_t(n));
            p.setParameter(index, value(random));
            // Usually reads another index than the one just set, so that reads and writes mix
            // across the parameters.
            if (!std::isfinite(p.getParameter(int32_t(random() % uint32_t(n))))) unreadable = true;
            ++changes;
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    Block bad;
    bool failed = false;
    while (!failed && std::chrono::steady_clock::now() < end) {
        const Block block = rig->process(256, sine(0.25f));
        if (!block.ok()) {
            // Keeps the failure until the other thread has ended. Leaving the function here would
            // destroy a thread that is still joinable, which terminates the program.
            bad = block;
            failed = true;
        }
    }
    stop = true;
    other.join();
    if (failed) c.report.fail("while the other thread set parameters: " + bad.problem());
    c.report.expect(!unreadable, "getParameter on the other thread answered a value not finite");
    // After an early failure the other thread may not have had its turn yet, so a count of zero
    // says something only when all three seconds have passed.
    c.report.expect(failed || n == 0 || changes > 0, "the other thread made no change");
}

}  // namespace torture
