#include "Lv2Scenarios.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#include "Scenarios.h"

namespace torture {

namespace {

using Key = lv2host::EventBuffer::Key;
constexpr uint32_t kBlock = 512;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Normal input and a sane transport after a disturbance: the output must be finite again within
// half a second, and stay so.
void expectRecovery(Lv2Context& c, Lv2Rig& rig, const std::string& after) {
    const int runs = static_cast<int>(0.5 * rig.rate() / kBlock) + 1;
    rig.playFrom(120.0);
    int firstFinite = -1;
    for (int k = 0; k < runs; ++k) {
        const Block block = rig.run(kBlock, sine(0.25f));
        if (!block.written)
            return void(c.report.fail("normal input after " + after + ": " + block.problem()));
        if (block.finite && firstFinite < 0) firstFinite = k;
        if (!block.finite && firstFinite >= 0)
            return void(c.report.fail("normal input after " + after +
                                      ": output not finite again after it was"));
    }
    if (firstFinite < 0)
        c.report.fail("normal input after " + after + ": output still not finite after 0.5 s");
}

std::unique_ptr<Lv2Rig> started(Lv2Context& c, Report& report, double rate = 44100.0) {
    auto rig = Lv2Rig::load(c.info, report, rate);
    if (!rig) return nullptr;
    rig->connectAll();
    rig->activate();
    return rig;
}

void connectAtRun(Lv2Context& c) {
    auto rig = Lv2Rig::load(c.info, c.report);
    if (!rig) return;
    rig->activate();  // nothing connected yet
    rig->connectAll(false);
    c.expectOk(rig->runs(8, kBlock, sine(0.25f)),
               "ports connected after activate, just before the first run, optional ones never");
    rig->connectAll(true);
    rig->playFrom(120.0);
    c.expectOk(rig->runs(8, kBlock, sine(0.25f)), "the optional ports connected later");
    c.main = std::move(rig);
}

void connectBetweenRuns(Lv2Context& c) {
    Lv2Rig* rig = c.rig();
    if (!rig) return;
    rig->playFrom(120.0);
    for (int k = 0; k < 10; ++k) {
        rig->reconnect();
        if (!c.expectOk(rig->run(kBlock, noise(0.5f, k)),
                        "after connect_port to new buffers (" + std::to_string(k + 1) + ")"))
            return;
    }
    c.report.expect(rig->leftAlone(), "a run wrote into buffers connected before connect_port");
}

void runZeroFrames(Lv2Context& c) {
    Lv2Rig* rig = c.rig();
    if (!rig) return;
    for (int k = 0; k < 100; ++k) {
        for (lv2host::EventBuffer* events : rig->atomInputs()) {
            events->midi(0, {0x90, 60, 100});
            events->position(0, {{Key::frame, 512.0 * k},
                                 {Key::speed, 1.0},
                                 {Key::bar, 0.0},
                                 {Key::barBeat, 0.5},
                                 {Key::beatsPerMinute, 120.0}});
        }
        rig->run(0, sine(0.25f));
        if (k % 10 == 9 && !c.expectOk(rig->run(kBlock, sine(0.25f)),
                                       "after " + std::to_string(k + 1) + " runs of 0 frames"))
            return;
    }
}

void activateCycles(Lv2Context& c) {
    { auto never = Lv2Rig::load(c.info, c.report); }   // instantiated and cleaned up at once
    if (auto once = Lv2Rig::load(c.info, c.report)) {  // activated and deactivated, never run
        once->connectAll();
        once->activate();
        once->deactivate();
    }
    Lv2Rig* rig = c.rig();
    if (!rig) return;
    for (int k = 0; k < 100; ++k) {
        rig->deactivate();
        rig->activate();
        if (k % 10 == 0 && !c.expectOk(rig->runs(2, kBlock, noise(0.5f, k)),
                                       "after " + std::to_string(k + 1) + " activations"))
            return;
    }
    // Controls changed while inactive reach the instance once it runs again.
    rig->deactivate();
    for (const Lv2Port& p : c.info.ports)
        if (p.kind == Lv2Port::Kind::control && p.input) *rig->control(p.symbol) = p.maximum;
    rig->activate();
    c.expectOk(rig->runs(4, kBlock, noise(0.5f)),
               "every control at its maximum, set while inactive");
    rig->controlsToDefaults();
}

void sampleRates(Lv2Context& c) {
    for (double rate : {8000.0, 11025.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0}) {
        // Another plug-in may refuse a rate at instantiate; ours takes any.
        Report refusal;
        auto rig = started(c, c.ours() ? c.report : refusal, rate);
        if (!rig) continue;
        rig->playFrom(120.0);
        const int second = static_cast<int>(rate / kBlock);
        if (!c.expectOk(rig->runs(second, kBlock, noise(0.5f)), "a second at " + str(rate) + " Hz"))
            return;
    }
}

void instances33(Lv2Context& c) {
    constexpr int kInstances = 33;
    std::string first;  // the first control input: each instance gets a value of its own
    for (const Lv2Port& p : c.info.ports)
        if (p.kind == Lv2Port::Kind::control && p.input && first.empty()) first = p.symbol;
    std::vector<std::unique_ptr<Lv2Rig>> rigs;
    for (int k = 0; k < kInstances; ++k) {
        rigs.push_back(started(c, c.report));
        if (!rigs.back()) return;
        rigs.back()->playFrom(120.0);
        if (!first.empty()) *rigs.back()->control(first) = static_cast<float>(k + 1) / 40.0f;
    }
    for (int b = 0; b < 10; ++b)
        for (int k = 0; k < kInstances; ++k)
            if (!c.expectOk(rigs[k]->run(256, noise(0.5f, k)),
                            "instance " + std::to_string(k) + " side by side"))
                return;
    std::vector<int> order(kInstances);
    for (int k = 0; k < kInstances; ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), std::mt19937(33));
    for (int closing : order) {
        rigs[closing].reset();
        for (int k = 0; k < kInstances; ++k)
            if (rigs[k] && !c.expectOk(rigs[k]->run(256, sine(0.25f)),
                                       "instance " + std::to_string(k) + " after instance " +
                                           std::to_string(closing) + " cleaned up"))
                return;
    }
}

struct PositionCase {
    const char* what;
    std::initializer_list<std::pair<Key, double>> properties;
};

void positionNonsense(Lv2Context& c) {
    // Each on top of a playing transport at bar 3, or alone where it says so.
    const PositionCase cases[] = {
        {"tempo NaN", {{Key::beatsPerMinute, kNaN}}},
        {"tempo +inf", {{Key::beatsPerMinute, kInf}}},
        {"tempo -inf", {{Key::beatsPerMinute, -kInf}}},
        {"tempo 0", {{Key::beatsPerMinute, 0.0}}},
        {"tempo -120", {{Key::beatsPerMinute, -120.0}}},
        {"tempo 1e30", {{Key::beatsPerMinute, 1e30}}},
        {"tempo 1e-30", {{Key::beatsPerMinute, 1e-30}}},
        {"bar NaN", {{Key::bar, kNaN}}},
        {"bar +inf", {{Key::bar, kInf}}},
        {"bar -inf", {{Key::bar, -kInf}}},
        {"bar -1", {{Key::bar, -1.0}}},
        {"bar -1e18", {{Key::bar, -1e18}}},
        {"bar 9.2e18", {{Key::bar, 9.2e18}}},
        {"bar 1e300", {{Key::bar, 1e300}}},
        {"barBeat NaN", {{Key::barBeat, kNaN}}},
        {"barBeat +inf", {{Key::barBeat, kInf}}},
        {"barBeat -4", {{Key::barBeat, -4.0}}},
        {"barBeat 1e30", {{Key::barBeat, 1e30}}},
        {"beat alone NaN", {{Key::beat, kNaN}}},
        {"beat alone -inf", {{Key::beat, -kInf}}},
        {"beat alone -1e18", {{Key::beat, -1e18}}},
        {"frame NaN", {{Key::frame, kNaN}}},
        {"frame -1e18", {{Key::frame, -1e18}}},
        {"frame 1e300", {{Key::frame, 1e300}}},
        {"speed NaN", {{Key::speed, kNaN}}},
        {"speed +inf", {{Key::speed, kInf}}},
        {"speed -1", {{Key::speed, -1.0}}},
        {"speed 1e9", {{Key::speed, 1e9}}},
        {"beatUnit 0", {{Key::beatUnit, 0.0}}},
        {"beatUnit -4", {{Key::beatUnit, -4.0}}},
        {"beatUnit NaN", {{Key::beatUnit, kNaN}}},
        {"beatUnit 1e9", {{Key::beatUnit, 1e9}}},
        {"beatsPerBar 0", {{Key::beatsPerBar, 0.0}}},
        {"beatsPerBar -3", {{Key::beatsPerBar, -3.0}}},
        {"beatsPerBar NaN", {{Key::beatsPerBar, kNaN}}},
        {"beatsPerBar +inf", {{Key::beatsPerBar, kInf}}},
        {"beatsPerBar 1e-30", {{Key::beatsPerBar, 1e-30}}},
        {"everything NaN",
         {{Key::frame, kNaN},
          {Key::speed, kNaN},
          {Key::bar, kNaN},
          {Key::barBeat, kNaN},
          {Key::beat, kNaN},
          {Key::beatUnit, kNaN},
          {Key::beatsPerBar, kNaN},
          {Key::beatsPerMinute, kNaN}}},
        {"everything +inf",
         {{Key::frame, kInf},
          {Key::speed, kInf},
          {Key::bar, kInf},
          {Key::barBeat, kInf},
          {Key::beat, kInf},
          {Key::beatUnit, kInf},
          {Key::beatsPerBar, kInf},
          {Key::beatsPerMinute, kInf}}},
    };
    for (const PositionCase& nonsense : cases) {
        auto rig = started(c, c.report);
        if (!rig) return;
        // Ours reads the position in the bar only for the synchronised LFO and the scramble.
        if (c.ours()) {
            *rig->control("modulation") = 0.5f;
            *rig->control("sync") = 1.0f;
            *rig->control("scr_dry") = 1.0f;
        }
        rig->playFrom(120.0);
        rig->runs(4, kBlock, noise(0.5f));
        rig->stopTelling();
        for (int k = 0; k < 4; ++k) {
            // A sane position first, the nonsense in the same run, inside it.
            for (lv2host::EventBuffer* events : rig->atomInputs()) {
                events->position(0, {{Key::frame, 88200.0 + kBlock * k},
                                     {Key::speed, 1.0},
                                     {Key::bar, 2.0},
                                     {Key::barBeat, 0.0},
                                     {Key::beatsPerMinute, 120.0}});
                events->position(100, nonsense.properties);
            }
            const Block block = rig->run(kBlock, noise(0.5f));
            const std::string where = std::string("a position with ") + nonsense.what;
            if (!block.written) return void(c.report.fail(where + ": " + block.problem()));
            if (c.ours() && !c.expectOk(block, "(ours) " + where)) return;
        }
        expectRecovery(c, *rig, std::string("a position with ") + nonsense.what);
        if (!c.report.passed()) return;
    }
}

void controlsNonsense(Lv2Context& c) {
    Lv2Rig* rig = c.rig();
    if (!rig) return;
    rig->playFrom(120.0);
    const double values[] = {kNaN, kInf, -kInf, -1e30, 1e30, -1.0, 2.0};
    for (double value : values) {
        for (const Lv2Port& p : c.info.ports) {
            if (p.kind != Lv2Port::Kind::control || !p.input) continue;
            *rig->control(p.symbol) = static_cast<float>(value);
            const Block block = rig->run(256, noise(0.5f));
            if (!block.written)
                return void(c.report.fail(p.symbol + " at " + str(value) + ": " + block.problem()));
            *rig->control(p.symbol) = p.defaultValue;
        }
        for (const Lv2Port& p : c.info.ports)  // all of them at once
            if (p.kind == Lv2Port::Kind::control && p.input)
                *rig->control(p.symbol) = static_cast<float>(value);
        rig->runs(2, 256, noise(0.5f));
        rig->controlsToDefaults();
        expectRecovery(c, *rig, "every control at " + str(value));
        if (!c.report.passed()) return;
    }
}

void eventsOdd(Lv2Context& c) {
    Lv2Rig* rig = c.rig();
    if (!rig) return;
    lv2host::UridMap& map = rig->map();
    const LV2_URID midi = map.map(LV2_MIDI__MidiEvent);
    const LV2_URID object = map.map(LV2_ATOM__Object);
    const LV2_URID position = map.map(LV2_TIME__Position);
    const LV2_URID tempo = map.map(LV2_TIME__beatsPerMinute);
    const LV2_URID atomDouble = map.map(LV2_ATOM__Double);
    const LV2_URID atomString = map.map(LV2_ATOM__String);
    const LV2_URID unknown = map.map("urn:brakvane:torture:nonsense");
    const uint8_t bytes[16] = {0x90, 60,   100, 0x80, 60, 0, 0xF0, 0x7E,
                               0xF7, 0xFF, 0,   0,    0,  0, 0,    0};
    // An object's body: its id and type, then one property (key, context, atom header, value).
    struct {
        uint32_t id, otype, key, context, size, type;
        double value;
    } property = {0, position, tempo, 0, sizeof(double), atomDouble, 90.0};
    // The first three keep to what LV2 asks of a host's sequence; the others break it (times
    // past the run, negative or out of order, atoms that say they are longer than they are), for
    // ours alone: another plug-in may trust the host there.
    auto write = [&](int variant, lv2host::EventBuffer& e) {
        switch (variant) {
            case 0:  // MIDI of every length from none to sixteen bytes, odd status bytes
                for (uint32_t n = 0; n <= 16; ++n) e.raw(10 * n, midi, bytes, n);
                e.raw(200, midi, bytes + 9, 1);
                e.midi(201, {0x90, 200, 255});
                for (int k = 0; k < 40; ++k) e.midi(kBlock - 1, {0x90, uint8_t(k), 100});
                break;
            case 1:  // atoms of no known type, objects empty or of a property of the wrong type
                e.raw(0, unknown, bytes, sizeof bytes);
                e.raw(10, object, &property, 8);
                e.raw(20, object, &property, sizeof property);
                property.type = atomString;
                e.raw(30, object, &property, sizeof property);
                property.type = atomDouble;
                break;
            case 2:  // a thousand notes in one run
                for (int k = 0; k < 1000; ++k)
                    e.midi(k * kBlock / 1000, {uint8_t(0x90 | (k % 16)), uint8_t(k % 128), 100});
                break;
            case 3:  // times past the run, negative and out of order
                e.midi(100000, {0x90, 60, 100});
                e.midi(-5, {0x90, 61, 100});
                e.midi(300, {0x90, 62, 100});
                e.midi(100, {0x80, 62, 0});
                e.position(50, {{Key::frame, 0.0}, {Key::beatsPerMinute, 100.0}});
                break;
            default:  // objects cut short, and a property that says it is longer than the object
                e.raw(10, object, &property, 12);
                e.raw(20, object, &property, 20);
                e.raw(30, object, &property, 28);
                property.size = 1000;
                e.raw(40, object, &property, sizeof property);
                property.size = sizeof(double);
                break;
        }
    };
    const char* const what[] = {"MIDI of odd lengths and bytes",
                                "atoms of odd types, objects empty or mistyped", "a thousand notes",
                                "(ours) events past the run, negative and out of order",
                                "(ours) atoms cut short or longer than they are"};
    const int variants = c.ours() ? 5 : 3;
    for (int variant = 0; variant < variants; ++variant) {
        for (lv2host::EventBuffer* events : rig->atomInputs()) write(variant, *events);
        const Block block = rig->run(kBlock, noise(0.5f));
        if (!block.written)
            return void(c.report.fail(std::string(what[variant]) + ": " + block.problem()));
        if (c.ours() &&
            !c.expectOk(block, std::string(variant < 3 ? "(ours) " : "") + what[variant]))
            return;
    }
    expectRecovery(c, *rig, "odd events");
}

}  // namespace

Lv2Rig* Lv2Context::rig() {
    if (!main) main = started(*this, report);
    return main.get();
}

bool Lv2Context::expectOk(const Block& block, const std::string& where) {
    return block.ok() || report.fail(where + ": " + block.problem());
}

void lv2Afterwards(Lv2Context& c) {
    Lv2Rig* rig = c.rig();
    if (!rig) return;
    rig->controlsToDefaults();
    rig->playFrom(120.0);
    c.expectOk(rig->runs(8, kBlock, sine(0.25f)), "afterwards, a quiet sine");
}

// Every scenario ends with the check of lv2Afterwards and, under LeakSanitizer, for ours, with a
// leak check; "finite output" means that every audio output sample was written and is a finite
// number, and every control output is a finite number.
const std::vector<Lv2Scenario>& lv2Scenarios() {
    static const std::vector<Lv2Scenario> table = {
        {"lv2-connect-at-run",
         "activated with nothing connected, every port connected only just before the first run "
         "and the optional ones never, then later: finite output",
         connectAtRun},
        {"lv2-connect-between-runs",
         "every port connected to new buffers between runs, ten times: finite output in the new "
         "buffers, the ones before left as they were",
         connectBetweenRuns},
        {"lv2-run-zero-frames",
         "a hundred runs of 0 frames with a note and a position in every atom input, a normal "
         "run after every tenth: finite output",
         runZeroFrames},
        {"lv2-activate-cycles",
         "instantiated and cleaned up at once, activated and deactivated without a run, a hundred "
         "deactivate/activate pairs, controls changed while inactive: finite output",
         activateCycles},
        {"lv2-sample-rates",
         "instantiated at 8000, 11025, 22050, 44100, 96000, 192000 and 384000 Hz, a second at "
         "each: finite output (ours: instantiate takes every one)",
         sampleRates},
        {"lv2-instances-33",
         "33 instances run side by side, each with its own first control, and cleaned up in "
         "random order, the others running finite output after each",
         instances33},
        {"lv2-position-nonsense",
         "time:Position with tempo, bar, barBeat, beat, frame, speed, beatUnit or beatsPerBar "
         "NaN, infinite, negative or huge, inside a run: survived, output written (ours, with the "
         "LFO synchronised and the scramble on: finite); a sane transport again: finite within "
         "0.5 s",
         positionNonsense},
        {"lv2-controls-nonsense",
         "each control input and then all at NaN, +inf, -inf, -1e30, 1e30, -1 and 2: survived, "
         "output written; back at the defaults: finite within 0.5 s",
         controlsNonsense},
        {"lv2-events-odd",
         "MIDI of 0 to 16 bytes and odd status bytes, atoms of unknown types, objects empty or "
         "mistyped, a thousand notes in a run: survived, output written (ours: finite, and so "
         "with events past the run, negative or out of order and atoms cut short); then finite "
         "within 0.5 s",
         eventsOdd},
    };
    return table;
}

}  // namespace torture
