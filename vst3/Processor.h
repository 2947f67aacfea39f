// The audio processor: the effect the user hears, through the adapter core (adapter/Core.h),
// behind VST 3's component and audio processor. It has one stereo input bus, one stereo output
// bus (it refuses other arrangements) and one event input bus, whose notes become the MIDI
// activity; 32-bit samples only; no latency and no tail. A process call is one run of the core:
// - first a state that the host restored meanwhile, and the transport from the call's context
//   (no context, no time information);
// - then the parameter changes and the notes in the order of their offsets: a program change
//   before the changes at its offset (and only when it selects another program), the changes
//   at an offset in index order;
// - the readouts go back to the host as output changes, when they changed;
// - a call of no frames only passes its changes on.
// The bypass is the processor's own: a linear crossfade of 10 ms between the effect's output and
// the input, the effect processing underneath all along, so that switching back goes on in time.
// Nothing in process allocates, locks or waits.
#pragma once

#include <memory>

#include "Bypass.h"
#include "Core.h"
#include "StateMailbox.h"
#include "Unknown.h"
#include "Vst3Processor.h"

namespace vst3plugin {

class Processor final : public EffectPart<vst3::IComponent, vst3::IAudioProcessor,
                                          vst3::IProcessContextRequirements> {
public:
    vst3::tresult VST3_CALL initialize(vst3::FUnknown* context) override;
    vst3::tresult VST3_CALL terminate() override;

    vst3::tresult VST3_CALL getControllerClassId(vst3::TUID classId) override;
    vst3::tresult VST3_CALL setIoMode(vst3::IoMode mode) override;
    int32_t VST3_CALL getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult VST3_CALL getBusInfo(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                                       vst3::BusInfo& bus) override;
    vst3::tresult VST3_CALL getRoutingInfo(vst3::RoutingInfo& inInfo,
                                           vst3::RoutingInfo& outInfo) override;
    vst3::tresult VST3_CALL activateBus(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                                        vst3::TBool state) override;
    vst3::tresult VST3_CALL setActive(vst3::TBool state) override;
    vst3::tresult VST3_CALL setState(vst3::IBStream* state) override;
    vst3::tresult VST3_CALL getState(vst3::IBStream* state) override;

    vst3::tresult VST3_CALL setBusArrangements(vst3::SpeakerArrangement* inputs, int32_t numIns,
                                               vst3::SpeakerArrangement* outputs,
                                               int32_t numOuts) override;
    vst3::tresult VST3_CALL getBusArrangement(vst3::BusDirection dir, int32_t index,
                                              vst3::SpeakerArrangement& arr) override;
    vst3::tresult VST3_CALL canProcessSampleSize(int32_t symbolicSampleSize) override;
    uint32_t VST3_CALL getLatencySamples() override { return 0; }
    vst3::tresult VST3_CALL setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult VST3_CALL setProcessing(vst3::TBool state) override;
    vst3::tresult VST3_CALL process(vst3::ProcessData& data) override;
    uint32_t VST3_CALL getTailSamples() override { return vst3::kNoTail; }

    uint32_t VST3_CALL getProcessContextRequirements() override;

private:
    ~Processor() override = default;
    class Changes;
    // The frames from to to of a call, as one run of the core.
    void run(vst3::ProcessData& data, float* const in[2], float* const out[2], int32_t from,
             int32_t to, Changes& changes);
    void sendReadouts(vst3::IParameterChanges* changes);
    // A state the host restored while processing, now.
    void takeState();

    std::unique_ptr<adapter::Core> core_;
    bool active_ = false;
    bool busOn_[3] = {true, true, true};  // audio in, audio out, events in
    uint32_t largestBlock_ = 1024;
    std::unique_ptr<float[]> dry_;  // the input that a bypass fades to: largestBlock_ a channel
    Bypass bypass_;
    StateMailbox states_;
    double readoutSent_[kNumParams] = {};
    bool readoutsSent_ = false;  // since the activation
};

}  // namespace vst3plugin
