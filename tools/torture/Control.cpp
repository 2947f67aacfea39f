// Parameters and MIDI in floods, in every format.
#include <cmath>
#include <string>
#include <vector>

#include "ParameterTable.h"  // our parameters, for the checks that apply to ours alone
#include "Scenarios.h"

namespace torture {

void drainActivity(Rig& rig) {
    for (int i = 0; i < 12; ++i) rig.parameter(kMidiActivity);
}

void automationEveryFrame(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    const int32_t n = rig->parameterCount();
    if (n == 0) return c.report.note("no parameters");
    for (int k = 0; k < 4096; ++k) {
        const int32_t i = k % n;
        const float v = static_cast<float>(0.5 + 0.5 * std::sin(k * 0.37));
        rig->setParameter(i, v);
        if (!c.expectOk(rig->process(1, sine(0.25f)), "frame " + std::to_string(k) +
                                                          ", parameter " + std::to_string(i) +
                                                          " at " + str(v)))
            return;
    }
    rig->resetParameters();
    for (int k = 0; k < 4096; ++k) {
        const float v = static_cast<float>(k % 512) / 511.0f;
        rig->setParameter(0, v);
        if (!c.expectOk(rig->process(1, sine(0.25f)),
                        "sweep of parameter 0, frame " + std::to_string(k)))
            return;
    }
}

void midiThousand(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    if (c.ours()) drainActivity(*rig);
    for (int b = 0; b < 4; ++b) {
        std::vector<MidiMessage> events;
        const int kinds[] = {0x90, 0x80, 0xB0, 0xE0, 0xD0, 0xA0, 0xC0};
        for (int i = 0; i < 1000; ++i)
            events.push_back({uint8_t(kinds[i % 7] | (i % 16)), uint8_t(36 + i % 60),
                              uint8_t(1 + i % 127), int32_t(i * 512 / 1000)});
        const std::optional<intptr_t> answer = rig->sendMidi(events);
        if (c.ours()) {
            if (answer)
                c.report.expect(*answer == 1,
                                "(ours) 1000 events answered " + std::to_string(*answer));
            if (const std::optional<float> activity = rig->parameter(kMidiActivity))
                c.report.expect(*activity == 1.0f,
                                "(ours) activity after 1000 events " + str(*activity));
        }
        if (!c.expectOk(rig->process(512, sine(0.25f)), "after 1000 events")) return;
    }
}

}  // namespace torture
