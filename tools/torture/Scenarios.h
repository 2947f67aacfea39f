// The scenarios: each one a host misbehaving in one way, with what the plug-in must do then.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Report.h"
#include "Rig.h"

namespace torture {

// What a scenario works with, in its own child process.
struct Context {
    const PluginInfo& info;
    Report& report;
    // The instance that the closing check processes afterwards; a scenario that closes it resets
    // it, and the check loads a fresh one.
    std::unique_ptr<Rig> main;

    bool ours() const { return info.ours(); }
    // main, loaded and started as a DAW would (44.1 kHz, 512 frames) if it is not there yet;
    // null when loading failed (the report says why).
    Rig* rig();
    // The first failure of a block, with where it happened.
    bool expectOk(const Block& block, const std::string& where);
};

struct Scenario {
    const char* name;
    const char* must;  // what the plug-in must do; "(ours)" marks checks applied to ours alone
    void (*run)(Context&);
};

const std::vector<Scenario>& scenarios();

// Normal input after a disturbance: the output must be finite again within half a second, and
// stay so, without the host resuming the plug-in in between.
void expectRecovery(Context& c, Rig& rig, const std::string& after);

// A number as the reports print it.
std::string str(double value);

// After every scenario, in the same child: the instance (or a fresh one, if the scenario closed
// it) restored to its values at load must give finite, fully written output for a quiet sine.
void afterwards(Context& c);

// The scenarios, by group.
void closeWithoutResume(Context&);
void resumeTwice(Context&);
void suspendResume100(Context&);
void setBeforeResume(Context&);
void processBeforeResume(Context&);
void unknownOpcodes(Context&);
void oddCanDo(Context&);

void blockSizes(Context&);
void blocksBeyondAnnounced(Context&);
void blockSizeChangedResumed(Context&);
void nullBuffers(Context&);
void inPlace(Context&);
void sampleRates(Context&);
void sampleRateChangedResumed(Context&);
void timeNull(Context&);
void tempoOdd(Context&);
void positionJumps(Context&);
void transportStopped(Context&);
void timeNoFlags(Context&);
void inputNaN(Context&);
void inputInfinite(Context&);
void inputHuge(Context&);
void inputSubnormal(Context&);
void inputSquare(Context&);
void silenceAfterLoud(Context&);

void parameterValues(Context&);
void parameterIndices(Context&);
void automationEveryFrame(Context&);
void scrambleSwitching(Context&);
void programNumbers(Context&);
void programNames(Context&);
void programNameIndexed(Context&);
void midiEmpty(Context&);
void midiThousand(Context&);
void midiOtherTypes(Context&);
void midiMalformed(Context&);

void instances33(Context&);
void parametersFromSecondThread(Context&);

void editorCallOrder(Context&);
void editorOpenClose(Context&);

}  // namespace torture
