// The LV2 plug-in's ports, derived from the parameter table: the stereo pair in and out, the event
// input, then one control port for every parameter that has a symbol, in the table's order (user
// parameters as inputs, readouts as outputs). Hosts store port symbols in their sessions: the
// audio and event symbols here and the table's symbol column never change.
#pragma once

#include <cstdint>

#include "ParameterTable.h"

namespace lv2ports {

enum : uint32_t { kInLeft, kInRight, kOutLeft, kOutRight, kEvents, kFirstControl };

struct FixedPort {
    uint32_t index;
    const char* symbol;
    const char* name;
};
inline constexpr FixedPort kFixedPorts[kFirstControl] = {
    {kInLeft, "in_l", "In Left"},    {kInRight, "in_r", "In Right"},
    {kOutLeft, "out_l", "Out Left"}, {kOutRight, "out_r", "Out Right"},
    {kEvents, "events", "Events"},
};

constexpr bool isPort(int32_t parameter) {
    return isParameter(parameter) && kParameters[parameter].symbol != nullptr &&
           kParameters[parameter].kind != ParameterKind::spare;
}
constexpr bool isControlInput(int32_t parameter) {
    return isPort(parameter) && kParameters[parameter].kind == ParameterKind::user;
}
constexpr bool isControlOutput(int32_t parameter) {
    return isPort(parameter) && kParameters[parameter].kind == ParameterKind::readout;
}

// The port of a parameter; only for parameters that are ports.
constexpr uint32_t portOf(int32_t parameter) {
    uint32_t port = kFirstControl;
    for (int32_t i = 0; i < parameter; ++i) port += isPort(i) ? 1 : 0;
    return port;
}

constexpr uint32_t countPorts() {
    uint32_t n = kFirstControl;
    for (int32_t i = 0; i < kNumParams; ++i) n += isPort(i) ? 1 : 0;
    return n;
}
inline constexpr uint32_t kNumPorts = countPorts();

// The parameter of a control port; -1 for the audio and event ports and past the last port.
constexpr int32_t parameterOf(uint32_t port) {
    for (int32_t i = 0; i < kNumParams; ++i)
        if (isPort(i) && portOf(i) == port) return i;
    return -1;
}

// Every port's parameter at once, for loops over the ports.
struct PortParameters {
    int32_t of[kNumPorts];
};
constexpr PortParameters tableOfPorts() {
    PortParameters t{};
    for (uint32_t p = 0; p < kNumPorts; ++p) t.of[p] = parameterOf(p);
    return t;
}
inline constexpr PortParameters kPortParameter = tableOfPorts();

constexpr bool symbolsAreLowercaseNames() {
    for (const ParameterRow& row : kParameters) {
        if (!row.symbol) continue;
        if (!row.symbol[0] || (row.symbol[0] >= '0' && row.symbol[0] <= '9')) return false;
        for (const char* c = row.symbol; *c; ++c)
            if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_')) return false;
    }
    return true;
}
static_assert(symbolsAreLowercaseNames(), "a port symbol is a lowercase C identifier");
static_assert(!isPort(kFreqAlt) && !isPort(kSpare),
              "the cutoff's alias and the spare are no ports");
static_assert(parameterOf(portOf(kOutputVolume)) == kOutputVolume, "ports and parameters agree");

}  // namespace lv2ports
