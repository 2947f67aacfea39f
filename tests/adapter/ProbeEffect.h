// An effect for the adapters' tests, in-process: it has our parameters' count and channels, and
// keeps every call an adapter makes, in order, with the time information and buffers of each
// block. It plays twice its input and then scribbles over its input buffers, as effects may.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ParameterTable.h"
#include "audioeffectx.h"

namespace adaptertest {

struct MidiCall {
    int32_t delta;
    uint8_t status, data1, data2;
};

struct Call {
    enum class Kind { set, events, block, program, rename } kind = Kind::set;
    int32_t index = 0;  // set, program
    float value = 0.0f;
    std::string name;            // rename
    std::vector<MidiCall> midi;  // events
    int32_t frames = 0;          // block
    std::optional<VstTimeInfo> time;
    const float* inputs[2] = {};
    float* outputs[2] = {};
    float inputPeak = 0.0f;  // the largest magnitude among the block's inputs
};

class ProbeEffect : public AudioEffectX {
public:
    explicit ProbeEffect(audioMasterCallback master);
    ~ProbeEffect() override;

    // The probe created last, until it is closed.
    static ProbeEffect* last;

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    int32_t processEvents(VstEvents* events) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    // A program sets every setting to programValue, and has a name of its own.
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    static float programValue(int32_t program) { return 0.0625f * static_cast<float>(program); }

    int32_t announcedBlock() const { return blockSize; }
    float announcedRate() const { return sampleRate; }

    std::vector<Call> calls;
    std::vector<Call> of(Call::Kind kind) const;
    float values[kNumParams] = {};
    int reads[kNumParams] = {};  // a readout answers how often it was read, this read included
    char names[kNumPrograms][kProgramNameSize] = {};
};

AEffect* probeEntry(audioMasterCallback master);

}  // namespace adaptertest
