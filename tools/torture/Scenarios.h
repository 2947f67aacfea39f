// The scenarios: each one a host misbehaving in one way, with what the plug-in must do then. One
// list for every format: a scenario written on the Rig alone runs in each, one that needs a
// format's own calls is marked with that format.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Format.h"
#include "Report.h"
#include "Rig.h"

namespace torture {

// What a scenario works with, in its own child process.
struct Context {
    const Subject& subject;
    Report& report;
    // The instance that the closing check processes afterwards; a scenario that closes it resets
    // it, and the check loads a fresh one.
    std::unique_ptr<Rig> main;

    bool ours() const { return subject.ours(); }
    // A new instance, not prepared yet; null when loading failed (the report says why).
    std::unique_ptr<Rig> load() { return subject.load(report); }
    // main, loaded and started as a DAW would (44.1 kHz, 512 frames) if it is not there yet;
    // null when that failed (the report says why).
    Rig* rig();
    // The first failure of a block, with where it happened.
    bool expectOk(const Block& block, const std::string& where);
};

struct Scenario {
    const char* name;  // as the reports print it, after the format's prefix (Format::nameOf)
    const char* must;  // what the plug-in must do; "(ours)" marks checks applied to ours alone
    void (*run)(Context&);
    const Format* only;  // the format whose own calls it makes; null: every format

    bool appliesTo(const Format& format) const { return !only || only == &format; }
};

const std::vector<Scenario>& scenarios();

// Normal input and a sane transport after a disturbance: the output must be finite again within
// half a second, and stay so, without the host activating the plug-in anew in between.
void expectRecovery(Context& c, Rig& rig, const std::string& after);

// A number as the reports print it.
std::string str(double value);

// Our MIDI activity readout falls by 0.1 with each read; a dozen reads bring it to 0, where the
// plug-in is asked.
void drainActivity(Rig& rig);

// After every scenario, in the same child: the instance (or a fresh one, if the scenario closed
// it) restored to its values at load must give finite, fully written output for a quiet sine.
void afterwards(Context& c);

// The scenarios of every format, by group.
void activateCycles(Context&);

void blockSizes(Context&);
void sampleRates(Context&);
void timeNull(Context&);
void tempoOdd(Context&);
void positionJumps(Context&);
void transportStopped(Context&);
void inputNaN(Context&);
void inputInfinite(Context&);
void inputHuge(Context&);
void inputSubnormal(Context&);
void inputSquare(Context&);
void silenceAfterLoud(Context&);

void automationEveryFrame(Context&);
void midiThousand(Context&);

void instances33(Context&);

}  // namespace torture
