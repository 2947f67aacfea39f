#include "MyVst.h"

#include <cmath>
#include <cstring>
#include <new>

#include "DumpFile.h"
#include "MyVstEditor.h"

MyVst::MyVst(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
    glitchBufferSize = 440000;
    glitchBufferL = new (std::nothrow) float[glitchBufferSize];
    glitchBufferR = new (std::nothrow) float[glitchBufferSize];
    scratch = new (std::nothrow) float[4 * kScratchFrames];
    programs = new (std::nothrow) MyVstProgram[kNumPrograms];
    if (!isUsable()) return;  // the entry function deletes the object and answers null

    fFilterFreq = 0.0f;
    fFilterQ = 0.0f;
    fVolume = 0.0f;
    glitchPos = 0;
    sliceIndex = 0;

    setNumInputs(2);
    setNumOutputs(2);
    hasVu(true);
    canProcessReplacing(true);
    setUniqueID(0x41446C79);  // 'ADly'

    for (int c = 0; c < 2; ++c) b0[c] = b1[c] = b2[c] = b3[c] = b4[c] = 0.0f;

    setParameter(kAttack, 0.02f);
    setParameter(kRelease, 0.02f);

    fGlitchGain = 1.0f;
    barSamplePos = 0;

    // A level closes 99 % of the distance in 4410 frames rising and 220500 falling.
    fVuAttackCoef = static_cast<float>(std::exp(std::log(0.01) / 4410.0));
    fVuReleaseCoef = static_cast<float>(std::exp(std::log(0.01) / 220500.0));

    envelope = 0.0f;
    fMidiActivity = 0.0f;
    fMidiNoteRange = 1.0f;
    midiNoteRange = 350;
    fVuLeft = 0.0f;
    fVuRight = 0.0f;
    glitchFadeIn = false;
    glitchFadeOut = false;
    fEnvLevel = 0.0f;

    lfoCounter = 0;
    fBarPosition = 0.0f;
    fPrevBarPosition = 0.0f;

    if (!dumpFilePath(dumpPath, sizeof dumpPath)) dumpPath[0] = 0;

    createEditor(this);

    intialize_vst_preset_programs();
    setProgram(0);
    resume();
}

MyVst::~MyVst() {
    delete[] glitchBufferL;
    delete[] glitchBufferR;
    delete[] scratch;
    delete[] programs;
}

void MyVst::resume() {
    std::memset(glitchBufferL, 0, sizeof(float) * glitchBufferSize);
    std::memset(glitchBufferR, 0, sizeof(float) * glitchBufferSize);
    wantEvents(1);
    AudioEffectX::resume();
}

bool MyVst::getEffectName(char* name) {
    vst_strncpy(name, "filter", kVstMaxEffectNameLen);
    return true;
}

bool MyVst::getProductString(char* text) {
    vst_strncpy(text, "Filter", kVstMaxProductStrLen);
    return true;
}

bool MyVst::getVendorString(char* text) {
    vst_strncpy(text, "Velmoran", kVstMaxVendorStrLen);
    return true;
}

int32_t MyVst::getVendorVersion() { return 1000; }

VstPlugCategory MyVst::getPlugCategory() { return kPlugCategEffect; }

int32_t MyVst::canDo(char* text) {
    static const char* const supported[] = {"receiveVstEvents", "receiveVstMidiEvent",
                                            "receiveVstTimeInfo"};
    for (const char* s : supported)
        if (std::strcmp(text, s) == 0) return 1;
    return -1;
}
