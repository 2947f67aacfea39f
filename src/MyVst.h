// The effect: bit crusher, resonant four-section filter, LFO and envelope modulation, beat-synced
// scramble buffer, wet/dry mix and output volume, with the parameters and programs of
// ParameterTable.h.
#pragma once

#include <cstdint>

#include "DumpWriter.h"
#include "MyVstState.h"
#include "ParameterTable.h"
#include "Relaxed.h"
#include "Shared.h"
#include "StateRecord.h"
#include "audioeffectx.h"

static_assert(kProgramNameSize == kVstMaxProgNameLen, "a program name fills the host's buffer");

class MyVst : public AudioEffectX, public ParameterValues {
public:
    explicit MyVst(audioMasterCallback audioMaster);
    ~MyVst() override;

    // False when the constructor could not allocate or start what the effect needs.
    bool isUsable() const;

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    // What a parameter holds now, for its display: a readout without the decay of a read.
    float currentValue(int32_t index) const;
    void getParameterName(int32_t index, char* text) override;
    void resume() override;
    int32_t processEvents(VstEvents* events) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    VstPlugCategory getPlugCategory() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    int32_t canDo(char* text) override;
    // The program chunk is the state record, the bank chunk the bank record (StateRecord.h).
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;

    void process(float** inputs, float** outputs, int32_t sampleFrames) override;

    void intialize_vst_preset_programs();
    void save_param_to_file();

    // The stages of the chain on the effect's own state, one sample frame per call;
    // processReplacing runs the same stages (MyVstChain.h) on a block's copy of the state.
    float LFO_filter_modulation();
    void bit_decimator_function(float* left, float* right);
    float filter_envelop_function(float x);
    float filter_sensitivity_function(float mod, float manual);
    void filter_block(float* inL, float* inR, float cutoff, float* outL, float* outR);
    void update_glitch_buffers();
    void vu_matter_update(float* left, float* right);

    // process works on copies of the host's inputs and adds its outputs, a chunk at a time:
    // two input and two output channels of kScratchFrames each.
    static constexpr int32_t kScratchFrames = 1024;
    float* scratch = nullptr;

    MyVstProgram* programs = nullptr;

    // MIDI activity: 1.0 at a note-on, lowered by each read of kMidiActivity
    Relaxed<float> fMidiActivity;

    // The stages' state. The filter's, the smoothing's and the meter's are read by other threads
    // (the dump file, the readouts) while a block runs.
    Shared<chain::Filter> filter;
    Shared<chain::Smoothing> smoothing;
    chain::Lfo lfo{};
    chain::Scramble scramble{};
    Shared<chain::Meter> meter;

    // Per-block values from the host's time information. Rates and tempos that are not positive
    // numbers are not used: the last valid ones stand in (0 while there was none).
    double blockSampleRate = 44100.0;
    double beatsPerSecond = 2.0;
    double lastValidRate = 0.0;
    double lastValidTempo = 120.0;

    // Which frame loop processReplacing runs. It chooses by how the host's buffers overlap; the
    // tests can make it run one of them for every layout.
    enum class FrameLoop { byBuffers, pipelined, inOrder };
    FrameLoop frameLoop = FrameLoop::byBuffers;

private:
    // setProgram without asking the host to show the new values: construction's program 0.
    void apply_program(int32_t program);
    // setParameter; unless always, a kSync or kSens that keeps its value sets nothing else off.
    void set_parameter(int32_t index, float value, bool always);
    state_record::State current_state();
    // The state whole: its program, its name, then its values in index order (StateRecord.h).
    void apply_state(const state_record::State& state);
    void start_block();
    void start_scramble_block();
    void run_block(float* const* inputs, float* const* outputs, int32_t sampleFrames);
    template <class Samples, int kAhead, int kBehind>
    void run_frames(float* const* inputs, float* const* outputs, int32_t sampleFrames);

    DumpWriter dumpWriter;
    // What getChunk hands out: the host reads it until the next getChunk or the effect's close.
    // It is the effect's own, so that no request of the host allocates.
    uint8_t chunk[bank_record::kSize];
};
