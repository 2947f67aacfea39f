// One plug-in instance driven as a DAW drives it: the host's order of calls, a transport that
// moves with every block, buffers for the channels the plug-in announces, and what each block
// gave (finite, fully written, peak).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Report.h"
#include "VstHost.h"

namespace torture {

// Our own effect's identifier: checks that only make sense for it are applied to it alone.
constexpr int32_t kOurUniqueId = 0x41446C79;

// What the tool learnt about the plug-in before the scenarios, in a child of its own.
struct PluginInfo {
    std::string path;
    std::string name;
    int32_t uniqueId = 0;
    int32_t flags = 0;
    int32_t numParams = 0;
    int32_t numPrograms = 0;
    int32_t numInputs = 0;
    int32_t numOutputs = 0;

    bool ours() const { return uniqueId == kOurUniqueId; }
    bool hasEditor() const { return (flags & effFlagsHasEditor) != 0; }
};

// A signal as a function of the channel and of the frame's position since the rig started.
using Signal = std::function<float(int channel, int64_t frame)>;
Signal sine(float amplitude, double hz = 440.0);
Signal noise(float amplitude, uint32_t seed = 1);
Signal constant(float value);
Signal square(float amplitude, int64_t period);

// What one call of processReplacing gave.
struct Block {
    bool finite = true;           // every output sample is a finite number
    bool written = true;          // every output sample was written
    bool controlWordKept = true;  // the host's floating-point mode came back unchanged
    float peak = 0.0f;            // the largest finite magnitude
    // Finite and fully written; the floating-point mode is a check of its own (input-subnormal).
    bool ok() const { return finite && written; }
    std::string problem() const;  // what is wrong with the output, empty when ok
};

// The host's transport. While automatic, the rig writes the time information before each block
// and moves the position on after it while playing; otherwise the scenario writes it itself.
struct Transport {
    bool automatic = true;
    bool playing = true;
    double sampleRate = 44100.0;
    double tempo = 120.0;
    double ppq = 0.0;
    double samplePos = 0.0;
};

class Rig {
   public:
    // Loads a fresh instance; null, with the reason in report, when that fails.
    static std::unique_ptr<Rig> load(const PluginInfo& info, Report& report);
    ~Rig();

    vsthost::Plugin& plugin() { return *plugin_; }
    const PluginInfo& info() const { return info_; }
    int32_t ins() const { return plugin_->numInputs(); }
    int32_t outs() const { return plugin_->numOutputs(); }

    // The order a DAW uses: open, sample rate and block size (prepare), then resume and the
    // start of processing (start does all of it).
    void prepare(float sampleRate = 44100.0f, int32_t blockSize = 512);
    void start(float sampleRate = 44100.0f, int32_t blockSize = 512);
    void resume();
    void suspend();
    bool resumed() const { return resumed_; }

    Transport transport;

    // One block of the signal through processReplacing. In place, the input buffers are the
    // output buffers (then whether every sample was written cannot be told).
    Block process(int32_t frames, const Signal& signal, bool inPlace = false);
    // Several blocks; the result is the first one that was not ok, else the last.
    Block run(int blocks, int32_t frames, const Signal& signal);
    const std::vector<float>& output(int channel) const { return out_[channel]; }

    // Back to the state found at effOpen: its program and parameter values, 44.1 kHz, 512 frames,
    // a playing transport at 120 beats per minute, resumed.
    void restore();

    // The values every parameter had right after effOpen, and the program.
    std::vector<float> initialParameters;
    int32_t initialProgram = 0;

   private:
    Rig(const PluginInfo& info, std::unique_ptr<vsthost::Plugin> plugin);
    void writeTimeInfo();

    PluginInfo info_;
    std::unique_ptr<vsthost::Plugin> plugin_;
    bool opened_ = false, resumed_ = false;
    int64_t frame_ = 0;
    std::vector<std::vector<float>> in_, out_;
};

bool allFinite(const std::vector<float>& samples);

// Every parameter's value, and the first index at which two such readings differ (bit for bit,
// so NaN equals NaN), or -1.
std::vector<float> readParameters(vsthost::Plugin& plugin);
int32_t firstDifference(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace torture
