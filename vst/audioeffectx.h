// The 2.x extension of the effect base class: events, time information, identity texts, canDo.
#pragma once

#include "aeffectx.h"
#include "audioeffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);

    virtual int32_t processEvents(VstEvents* events) { return 0; }
    virtual bool canParameterBeAutomated(int32_t index) { return true; }
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) {
        return false;
    }
    virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
    virtual bool getEffectName(char* name) { return false; }
    virtual bool getVendorString(char* text) { return false; }
    virtual bool getProductString(char* text) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t canDo(char* text) { return 0; }
    virtual int32_t getVstVersion() { return 2300; }

    // Asks the host to deliver events; filter 1 means MIDI.
    virtual void wantEvents(int32_t filter = 1);
    // The host's time information for the current block, or null; flags name the fields wanted.
    virtual VstTimeInfo* getTimeInfo(int32_t filter);
    // Asks the host to read the parameters' values and texts and the program names again.
    virtual bool updateDisplay();
    // What the host says the calling thread is (VstProcessLevels); 0 when it does not say.
    virtual int32_t getCurrentProcessLevel();
    // Whether the calling thread processes audio: it has run an audio callback, or the host says
    // it is its audio or prefetch thread. Only a thread that is not marked asks the host.
    bool isAudioThread();

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override;
};
