#include "MyVst.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Identity.h"
#include "MyVstEditor.h"

MyVst::MyVst(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
    scramble.glitchBufferL = new (std::nothrow) float[chain::Scramble::glitchBufferSize];
    scramble.glitchBufferR = new (std::nothrow) float[chain::Scramble::glitchBufferSize];
    scratch = new (std::nothrow) float[4 * kScratchFrames];
    programs = new (std::nothrow) MyVstProgram[kNumPrograms];
    if (!isUsable()) return;  // the entry function deletes the object and answers null

    fFilterQ = 0.0f;
    fVolume = 0.0f;
    scramble.glitchPos = 0;
    scramble.sliceIndex = 0;

    setNumInputs(2);
    setNumOutputs(2);
    hasVu(true);
    canProcessReplacing(true);
    programsAreChunks(true);  // a host stores the state whole (getChunk), not value by value
    setUniqueID(identity::kUniqueId);

    // The filter's state and the smoothing start at 0.0 (Shared starts so).
    setParameter(kAttack, 0.02f);
    setParameter(kRelease, 0.02f);

    scramble.fGlitchGain = 1.0f;
    scramble.barSamplePos = 0;
    scramble.sliceLength = 1;
    scramble.blockDivision = 1;
    scramble.barLength = 88200.0;

    // A level closes 99 % of the distance in 4410 frames rising and 220500 falling.
    chain::Meter levels{};
    levels.fVuAttackCoef = static_cast<float>(std::exp(std::log(0.01) / 4410.0));
    levels.fVuReleaseCoef = static_cast<float>(std::exp(std::log(0.01) / 220500.0));
    meter = levels;

    fMidiActivity = 0.0f;
    fMidiNoteRange = 1.0f;
    midiNoteRange = 350;
    scramble.glitchFadeIn = false;
    scramble.glitchFadeOut = false;

    lfo.lfoCounter = 0;
    lfo.fBarPosition = 0.0f;
    lfo.fPrevBarPosition = 0.0f;

    createEditor(this);

    intialize_vst_preset_programs();
    apply_program(0);
    resume();
}

MyVst::~MyVst() {
    delete[] scramble.glitchBufferL;
    delete[] scramble.glitchBufferR;
    delete[] scratch;
    delete[] programs;
}

bool MyVst::isUsable() const {
    return scramble.glitchBufferL && scramble.glitchBufferR && scratch && programs;
}

void MyVst::resume() {
    std::memset(scramble.glitchBufferL, 0, sizeof(float) * chain::Scramble::glitchBufferSize);
    std::memset(scramble.glitchBufferR, 0, sizeof(float) * chain::Scramble::glitchBufferSize);
    wantEvents(1);
    AudioEffectX::resume();
}

bool MyVst::getEffectName(char* name) {
    vst_strncpy(name, identity::kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool MyVst::getProductString(char* text) {
    vst_strncpy(text, identity::kProductName, kVstMaxProductStrLen);
    return true;
}

bool MyVst::getVendorString(char* text) {
    vst_strncpy(text, identity::kVendor, kVstMaxVendorStrLen);
    return true;
}

int32_t MyVst::getVendorVersion() { return identity::kVendorVersion; }

static_assert(identity::kCategory == kPlugCategEffect, "the identity's category is an effect's");
VstPlugCategory MyVst::getPlugCategory() { return kPlugCategEffect; }

int32_t MyVst::canDo(char* text) {
    static const char* const supported[] = {"receiveVstEvents", "receiveVstMidiEvent",
                                            "receiveVstTimeInfo"};
    for (const char* s : supported)
        if (std::strcmp(text, s) == 0) return 1;
    return -1;
}
