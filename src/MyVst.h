// The effect: bit crusher, resonant four-section filter, LFO and envelope modulation, beat-synced
// scramble buffer, wet/dry mix and output volume, with 27 parameters and 16 programs.
#pragma once

#include <cstdint>

#include "Relaxed.h"
#include "audioeffectx.h"

enum {
    kFreq,
    kQ,
    kSens,
    kFreqAlt,
    kBitCrush,
    kModSource,
    kFilterType,
    kSync,
    kLfoRateMultiple,
    kBeat,
    kReverseEnv,
    kAttack,
    kRelease,
    kVolume,
    kMidiActivity,
    kMidiNoteRange,
    kLfoEffect,
    kLfoRate,
    kEnvelopeOut,
    kEnvEffect,
    kSpare,
    kVuLeft,
    kVuRight,
    kScrambleDry,
    kScrambleWet,
    kMix,
    kOutputVolume,
    kNumParams
};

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
    bool isUsable() const { return glitchBufferL && glitchBufferR && programs; }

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

    void setFilterFreq(float value);
    void intialize_vst_preset_programs();
    void save_param_to_file();

    // Room for every parameter text, the terminating zero included.
    static constexpr size_t kParamTextSize = 16;

    // Scramble buffers
    int32_t glitchBufferSize;
    float* glitchBufferL = nullptr;
    float* glitchBufferR = nullptr;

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

    // Cutoff modulation and smoothing; read by the readout and the dump file on other threads
    Relaxed<float> fFilterFreq;
    Relaxed<float> envelope;
    float fEnvLevel = 0.0f;

    // Filter state per channel (0 left, 1 right); the dump file prints the left channel
    Relaxed<float> b0[2], b1[2], b2[2], b3[2], b4[2];

    // LFO and bar position
    uint32_t lfoCounter = 0;
    float fBarPosition = 0.0f;
    float fPrevBarPosition = 0.0f;

    // Scramble positions and fades
    int32_t glitchPos = 0;
    int32_t barSamplePos = 0;
    int32_t sliceIndex = 0;
    float fGlitchGain = 1.0f;
    bool glitchFadeIn = false;
    bool glitchFadeOut = false;

    // Level meter
    Relaxed<float> fVuLeft;
    Relaxed<float> fVuRight;
    float fVuAttackCoef = 0.0f;
    float fVuReleaseCoef = 0.0f;

private:
    // Where the dump file goes, fixed at construction; empty when there is no place for it.
    char dumpPath[1024];
};
