// The effect: bit crusher, resonant four-section filter, LFO and envelope modulation, beat-synced
// scramble buffer, wet/dry mix and output volume, with 27 parameters and 16 programs.
#pragma once

#include <cstdint>

#include "ParameterIndex.h"
#include "Relaxed.h"
#include "audioeffectx.h"

constexpr int32_t kNumPrograms = 16;

// One stored program. Fields are shared with the audio thread, which writes kQ, kFilterType and
// kVolume back into the current program.
class MyVstProgram {
public:
    MyVstProgram();

    Relaxed<float> fLfoEffect;
    Relaxed<float> fLfoRate;
    Relaxed<float> fEnvEffect;
    Relaxed<float> fManualFreq;
    Relaxed<float> fBitCrush;
    Relaxed<float> fLfoRateMultiple;
    Relaxed<float> fFilterQ;
    Relaxed<float> fVolume;
    Relaxed<float> fFilterType;
    Relaxed<float> fSens;
    Relaxed<float> fSync;
    Relaxed<float> fModSource;
    Relaxed<float> fBeat;
    Relaxed<float> fScrambleDry;
    Relaxed<float> fScrambleWet;
    Relaxed<float> fMix;
    Relaxed<float> fReverseEnv;
    Relaxed<float> fOutputVolume;
    char name[kVstMaxProgNameLen];
};

class MyVst : public AudioEffectX {
public:
    explicit MyVst(audioMasterCallback audioMaster);
    ~MyVst() override;

    // False when the constructor could not allocate what the effect needs.
    bool isUsable() const { return glitchBufferL && glitchBufferR && scratch && programs; }

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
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

    void process(float** inputs, float** outputs, int32_t sampleFrames) override;

    void setFilterFreq(float value);
    void intialize_vst_preset_programs();
    void save_param_to_file();

    // The stages of the chain, one sample frame per call; processReplacing runs the same
    // arithmetic (MyVstChain.h) on a block at a time.
    float LFO_filter_modulation();
    void bit_decimator_function(float* left, float* right);
    float filter_envelop_function(float x);
    float filter_sensitivity_function(float mod, float manual);
    void filter_block(float* inL, float* inR, float cutoff, float* outL, float* outR);
    void update_glitch_buffers();
    void vu_matter_update(float* left, float* right);

    // Room for every parameter text, the terminating zero included.
    static constexpr size_t kParamTextSize = 16;

    // Scramble buffers
    int32_t glitchBufferSize;
    float* glitchBufferL = nullptr;
    float* glitchBufferR = nullptr;

    // process works on copies of the host's inputs and adds its outputs, a chunk at a time:
    // two input and two output channels of kScratchFrames each.
    static constexpr int32_t kScratchFrames = 1024;
    float* scratch = nullptr;

    MyVstProgram* programs = nullptr;

    // Parameter values and what the setter derives from them
    Relaxed<float> fManualFreq;
    Relaxed<float> fFilterQ;
    Relaxed<float> fSens;
    Relaxed<float> fAttack;
    Relaxed<int32_t> attackMs;
    Relaxed<float> fRelease;
    Relaxed<int32_t> releaseMs;
    Relaxed<float> fBitCrush;
    Relaxed<float> fModSource;
    Relaxed<float> fFilterType;
    Relaxed<float> fSync;
    Relaxed<float> fLfoRateMultiple;
    Relaxed<float> fBeat;
    Relaxed<int32_t> beatDivision{1};
    Relaxed<float> fReverseEnv;
    Relaxed<float> fVolume;
    Relaxed<float> fMidiNoteRange;
    Relaxed<int32_t> midiNoteRange;
    Relaxed<float> fLfoEffect;
    Relaxed<float> fLfoRate;
    Relaxed<float> fEnvEffect;
    Relaxed<float> fScrambleDry;
    Relaxed<float> fScrambleWet;
    Relaxed<float> fMix;
    Relaxed<float> fOutputVolume;

    // MIDI activity: 1.0 at a note-on, lowered by each read of kMidiActivity
    Relaxed<float> fMidiActivity;

    // Cutoff modulation and smoothing; read by the readout and the dump file on other threads.
    // processReplacing works on copies and stores the values of a block's last frame here.
    Relaxed<float> fFilterFreq;
    Relaxed<float> envelope;
    float fEnvLevel = 0.0f;

    // Filter state per channel (0 left, 1 right), stored at the end of each block; the dump
    // file prints the left channel
    Relaxed<float> b0[2], b1[2], b2[2], b3[2], b4[2];

    // Per-block values from the host's time information. Rates and tempos that are not positive
    // numbers are not used: the last valid ones stand in (0 while there was none).
    VstTimeInfo* timeInfo = nullptr;
    double blockSampleRate = 44100.0;
    double beatsPerSecond = 2.0;
    double lastValidRate = 0.0;
    double lastValidTempo = 120.0;
    float fSensAttackCoef = 0.0f, fSensReleaseCoef = 0.0f;
    float fEnvAttackCoef = 0.0f, fEnvReleaseCoef = 0.0f;

    // Filter coefficients, recomputed at every frame
    float fStageGain = 0.0f, fStagePole = 0.0f, fResFeedback = 0.0f;

    // Crusher work value: the integer form of the last sample crushed
    int32_t crushSample = 0;

    // LFO and bar position
    uint32_t lfoCounter = 0;
    float fBarPosition = 0.0f;
    float fPrevBarPosition = 0.0f;

    // Scramble positions and fades
    double barLength = 88200.0;  // samples in four quarter notes, at most the buffer length
    int32_t blockDivision = 1;   // beatDivision as this block's slices were cut for it
    int32_t glitchPos = 0;
    int32_t barSamplePos = 0;
    int32_t sliceLength = 1;
    int32_t slicePos = 0;
    int32_t sliceIndex = 0;
    float* glitchWriteL = nullptr;
    float* glitchWriteR = nullptr;
    const float* glitchReadL = nullptr;
    const float* glitchReadR = nullptr;
    float fGlitchGain = 1.0f;
    bool glitchFadeIn = false;
    bool glitchFadeOut = false;

    // Level meter, stored at the end of each block
    Relaxed<float> fVuLeft;
    Relaxed<float> fVuRight;
    float fVuAttackCoef = 0.0f;
    float fVuReleaseCoef = 0.0f;

private:
    void start_block();
    void start_scramble_block();
    void process_in_order(float** inputs, float** outputs, int32_t sampleFrames);
    void process_pipelined(float** inputs, float** outputs, int32_t sampleFrames);

    // Where the dump file goes, fixed at construction; empty when there is no place for it.
    char dumpPath[1024];
};
