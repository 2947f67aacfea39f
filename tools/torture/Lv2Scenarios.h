// The LV2 twins of the host-abuse scenarios that LV2 leaves to a host: when ports are connected,
// runs of no frames, activation cycles, odd sample rates, many instances, nonsense in the
// transport, the controls and the events. Each runs in a child process of its own, as the VST 2
// scenarios do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Lv2Rig.h"
#include "Report.h"

namespace torture {

struct Lv2Context {
    const Lv2Info& info;
    Report& report;
    std::unique_ptr<Lv2Rig> main;  // the instance the closing check runs, as in Context

    bool ours() const { return info.ours(); }
    // main, instantiated at 44.1 kHz, every port connected and active, if it is not there yet;
    // null when that failed (the report says why).
    Lv2Rig* rig();
    bool expectOk(const Block& block, const std::string& where);
};

struct Lv2Scenario {
    const char* name;
    const char* must;  // what the plug-in must do; "(ours)" marks checks applied to ours alone
    void (*run)(Lv2Context&);
};

const std::vector<Lv2Scenario>& lv2Scenarios();

// After every scenario, in the same child: the instance (or a fresh one) with its controls at
// their defaults must give finite, fully written output for a quiet sine.
void lv2Afterwards(Lv2Context& c);

}  // namespace torture
