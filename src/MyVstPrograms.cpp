#include <cstdio>
#include <cstring>

#include "MyVst.h"

MyVstProgram::MyVstProgram()
    : fLfoEffect(1.0f),
      fLfoRate(1.0f),
      fEnvEffect(1.0f),
      fManualFreq(0.4f),
      fBitCrush(1.0f),
      fLfoRateMultiple(0.5f),
      fFilterQ(0.4f),
      fVolume(0.0f),
      fFilterType(1.0f),
      fSens(1.0f),
      fSync(0.0f),
      fModSource(1.0f),
      fBeat(0.6f),
      fScrambleDry(0.0f),
      fScrambleWet(0.0f),
      fMix(0.0f),
      fReverseEnv(0.0f),
      fOutputVolume(0.5f) {
    std::strcpy(name, "ZebPres");
}

namespace {

struct FactoryPreset {
    int program;
    const char* name;
    float freq, q, filterType, modSource, sens, lfoEffect, lfoRate, envEffect, bitCrush,
        lfoRateMultiple, scrambleDry, scrambleWet, mix, beat, outputVolume;
};

// Program 3 keeps the record defaults. kSync, kVolume and kReverseEnv are 0 everywhere.
const FactoryPreset kFactoryPresets[] = {
    // prog name         freq   q      type mod  sens   lfoEff lfoRate envEff crush  mult scrD scrW mix    beat  vol
    {0, "Scr1",          0.48f, 0.285f, 0.5f, 1.0f, 0.055f, 1.0f, 0.125f, 1.0f, 0.24f, 0.0f, 0.0f, 1.0f, 0.375f, 0.61f, 0.5f},
    {1, "Funky",         0.095f, 0.635f, 1.0f, 0.5f, 0.055f, 1.0f, 0.125f, 1.0f, 0.68f, 0.0f, 0.0f, 1.0f, 0.35f, 0.7f, 0.5f},
    {2, "Scram",         0.08f, 0.765f, 0.5f, 0.5f, 0.055f, 1.0f, 0.125f, 1.0f, 0.71f, 0.0f, 1.0f, 0.0f, 0.66f, 0.7f, 0.5f},
    {4, "LFOla",         0.14f, 0.525f, 0.0f, 0.0f, 0.055f, 1.0f, 0.695f, 1.0f, 0.215f, 0.0f, 1.0f, 0.0f, 0.405f, 0.67f, 0.5f},
    {5, "Woaww",         0.515f, 0.515f, 0.0f, 1.0f, 0.045f, 0.5f, 0.515f, 0.94f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.5f},
    {6, "Morvo",         0.52f, 0.545f, 0.5f, 1.0f, 0.14f, 0.5f, 0.515f, 0.94f, 0.925f, 0.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.5f},
    {7, "viril",         0.4f, 0.3f, 1.0f, 1.0f, 0.03f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.6f, 0.5f},
    {8, "Bloody",        0.7f, 0.3f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.6f, 0.5f},
    {9, "Crush",         0.54f, 0.325f, 0.0f, 1.0f, 0.23f, 1.0f, 1.0f, 1.0f, 0.11f, 0.5f, 0.0f, 0.0f, 0.0f, 0.6f, 0.5f},
    {10, "Drastic",      0.4f, 0.395f, 0.5f, 0.5f, 0.22f, 1.0f, 1.0f, 1.0f, 0.08f, 0.5f, 0.0f, 0.0f, 0.0f, 0.6f, 0.1f},
    {11, "Stnth",        0.55f, 0.63f, 0.5f, 1.0f, 0.625f, 1.0f, 1.0f, 1.0f, 0.97f, 0.5f, 0.0f, 0.0f, 0.0f, 0.6f, 0.5f},
    {12, "Junglize",     0.4f, 0.87f, 0.0f, 0.5f, 0.15f, 0.135f, 1.0f, 0.0f, 0.16f, 0.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.3f},
    {13, "Distorted",    0.065f, 0.25f, 0.5f, 0.0f, 0.28f, 1.0f, 1.0f, 1.0f, 0.1f, 0.5f, 0.0f, 0.0f, 0.0f, 0.6f, 0.3f},
    {14, "LFOCrush",     0.17f, 0.295f, 0.0f, 0.5f, 0.045f, 0.17f, 0.775f, 0.705f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.3f},
    {15, "Sweep",        0.55f, 0.63f, 0.5f, 0.5f, 0.625f, 1.0f, 1.0f, 0.035f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.5f},
};

bool isProgram(int32_t index) { return index >= 0 && index < kNumPrograms; }

}  // namespace

void MyVst::intialize_vst_preset_programs() {
    for (const FactoryPreset& p : kFactoryPresets) {
        MyVstProgram& r = programs[p.program];
        r.fManualFreq = p.freq;
        r.fFilterQ = p.q;
        r.fFilterType = p.filterType;
        r.fModSource = p.modSource;
        r.fSens = p.sens;
        r.fLfoEffect = p.lfoEffect;
        r.fLfoRate = p.lfoRate;
        r.fEnvEffect = p.envEffect;
        r.fBitCrush = p.bitCrush;
        r.fLfoRateMultiple = p.lfoRateMultiple;
        r.fScrambleDry = p.scrambleDry;
        r.fScrambleWet = p.scrambleWet;
        r.fMix = p.mix;
        r.fBeat = p.beat;
        r.fOutputVolume = p.outputVolume;
        std::strcpy(r.name, p.name);
    }
}

void MyVst::setProgram(int32_t program) {
    if (!isProgram(program)) return;
    AudioEffectX::setProgram(program);
    MyVstProgram& r = programs[program];
    setParameter(kFreq, r.fManualFreq);
    setParameter(kQ, r.fFilterQ);
    setParameter(kVolume, r.fVolume);
    setParameter(kFilterType, r.fFilterType);
    setParameter(kModSource, r.fModSource);
    setParameter(kSens, r.fSens);
    setParameter(kLfoEffect, r.fLfoEffect);
    setParameter(kLfoRate, r.fLfoRate);
    setParameter(kEnvEffect, r.fEnvEffect);
    setParameter(kBitCrush, r.fBitCrush);
    setParameter(kLfoRateMultiple, r.fLfoRateMultiple);
    setParameter(kSync, r.fSync);
    setParameter(kScrambleDry, r.fScrambleDry);
    setParameter(kScrambleWet, r.fScrambleWet);
    setParameter(kMix, r.fMix);
    setParameter(kBeat, r.fBeat);
    r.fReverseEnv = 0.0f;
    setParameter(kReverseEnv, 0.0f);
    setParameter(kOutputVolume, r.fOutputVolume);
}

void MyVst::setProgramName(char* name) {
    vst_strncpy(programs[getProgram()].name, name, kVstMaxProgNameLen);
}

void MyVst::getProgramName(char* name) {
    const int32_t current = getProgram();
    const char* n = programs[current].name;
    if (std::strcmp(n, "ZebPreset") == 0)
        std::snprintf(name, kVstMaxProgNameLen, "ZebPreset %d", current + 1);
    else
        vst_strncpy(name, n, kVstMaxProgNameLen);
}

bool MyVst::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
    if (!isProgram(index)) return false;
    vst_strncpy(text, programs[index].name, kVstMaxProgNameLen);
    return true;
}
