// The host of an effect constructed in-process rather than loaded from its binary (tests, tools,
// benchmarks, the fuzzer): it answers the version request, hands out the time information it is
// pointed at, keeps automation and begin/end of edits and answers 0 to the rest. Header-only,
// so that programs which link only the effect can use it.
#pragma once

#include "MessageLog.h"
#include "aeffectx.h"

namespace vsthost {

class InProcessHost {
public:
    explicit InProcessHost(VstTimeInfo* time = nullptr) : time(time) {}

    // Give callback to the effect's constructor or entry function, then attach the effect: its
    // requests find this host through the structure's user field. Until then only the version is
    // answered, which the entry function asks for before any structure exists.
    static intptr_t VSTCALLBACK callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t,
                                         void*, float opt) {
        if (opcode == audioMasterVersion) return 2400;
        auto* host = effect ? static_cast<InProcessHost*>(effect->user) : nullptr;
        if (!host) return 0;
        if (opcode == audioMasterGetTime) return reinterpret_cast<intptr_t>(host->time);
        return host->log.record(opcode, index, opt) ? 1 : 0;
    }
    void attach(AEffect* effect) { effect->user = this; }

    VstTimeInfo* time;  // what audioMasterGetTime answers; null: the host has no transport
    MessageLog log;
};

}  // namespace vsthost
