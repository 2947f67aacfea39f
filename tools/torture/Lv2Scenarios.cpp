#include "Lv2Scenarios.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

namespace torture {

namespace {

using Key = lv2host::EventBuffer::Key;
constexpr int32_t kBlock = 512;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct PositionCase {
    const char* what;
    std::initializer_list<std::pair<Key, double>> properties;
};

}  // namespace

void connectAtRun(Context& c) {
    auto rig = Lv2Rig::load(lv2Info(c), c.report);
    if (!rig || !rig->instantiate(44100.0, 512, c.report)) return;
    rig->transport.automatic = false;  // none until the optional ports are connected
    rig->activate();                   // nothing connected yet
    rig->connectAll(false);
    c.expectOk(rig->run(8, kBlock, sine(0.25f)),
               "ports connected after activate, just before the first run, optional ones never");
    rig->connectAll(true);
    rig->tellSaneTransport();
    c.expectOk(rig->run(8, kBlock, sine(0.25f)), "the optional ports connected later");
    c.main = std::move(rig);
}

void connectBetweenRuns(Context& c) {
    Lv2Rig* rig = lv2Rig(c);
    if (!rig) return;
    for (int k = 0; k < 10; ++k) {
        rig->reconnect();
        if (!c.expectOk(rig->process(kBlock, noise(0.5f, k)),
                        "after connect_port to new buffers (" + std::to_string(k + 1) + ")"))
            return;
    }
    c.report.expect(rig->leftAlone(), "a run wrote into buffers connected before connect_port");
}

void runZeroFrames(Context& c) {
    Lv2Rig* rig = lv2Rig(c);
    if (!rig) return;
    rig->transport.automatic = false;  // the scenario's own positions
    for (int k = 0; k < 100; ++k) {
        for (lv2host::EventBuffer* events : rig->atomInputs()) {
            events->midi(0, {0x90, 60, 100});
            events->position(0, {{Key::frame, 512.0 * k},
                                 {Key::speed, 1.0},
                                 {Key::bar, 0.0},
                                 {Key::barBeat, 0.5},
                                 {Key::beatsPerMinute, 120.0}});
        }
        rig->process(0, sine(0.25f));
        if (k % 10 == 9 && !c.expectOk(rig->process(kBlock, sine(0.25f)),
                                       "after " + std::to_string(k + 1) + " runs of 0 frames"))
            return;
    }
}

void positionNonsense(Context& c) {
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
        auto rig = Lv2Rig::load(lv2Info(c), c.report);
        if (!rig || !rig->start(44100.0, 512, c.report)) return;
        // Ours reads the position in the bar only for the synchronised LFO and the scramble.
        if (c.ours()) {
            *rig->control("modulation") = 0.5f;
            *rig->control("sync") = 1.0f;
            *rig->control("scr_dry") = 1.0f;
        }
        rig->run(4, kBlock, noise(0.5f));
        rig->transport.automatic = false;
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
            const Block block = rig->process(kBlock, noise(0.5f));
            const std::string where = std::string("a position with ") + nonsense.what;
            if (!block.written) return void(c.report.fail(where + ": " + block.problem()));
            if (c.ours() && !c.expectOk(block, "(ours) " + where)) return;
        }
        expectRecovery(c, *rig, std::string("a position with ") + nonsense.what);
        if (!c.report.passed()) return;
    }
}

void controlsNonsense(Context& c) {
    Lv2Rig* rig = lv2Rig(c);
    if (!rig) return;
    const double values[] = {kNaN, kInf, -kInf, -1e30, 1e30, -1.0, 2.0};
    for (double value : values) {
        for (const Lv2Port& p : lv2Info(c).ports) {
            if (!p.controlInput()) continue;
            *rig->control(p.symbol) = static_cast<float>(value);
            const Block block = rig->process(256, noise(0.5f));
            if (!block.written)
                return void(c.report.fail(p.symbol + " at " + str(value) + ": " + block.problem()));
            *rig->control(p.symbol) = p.defaultValue;
        }
        for (const Lv2Port& p : lv2Info(c).ports)  // all of them at once
            if (p.controlInput()) *rig->control(p.symbol) = static_cast<float>(value);
        rig->run(2, 256, noise(0.5f));
        rig->controlsToDefaults();
        expectRecovery(c, *rig, "every control at " + str(value));
        if (!c.report.passed()) return;
    }
}

void eventsOdd(Context& c) {
    Lv2Rig* rig = lv2Rig(c);
    if (!rig) return;
    rig->transport.automatic = false;  // the scenario's own events come first in each run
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
        const Block block = rig->process(kBlock, noise(0.5f));
        if (!block.written)
            return void(c.report.fail(std::string(what[variant]) + ": " + block.problem()));
        if (c.ours() &&
            !c.expectOk(block, std::string(variant < 3 ? "(ours) " : "") + what[variant]))
            return;
    }
    expectRecovery(c, *rig, "odd events");
}

}  // namespace torture
