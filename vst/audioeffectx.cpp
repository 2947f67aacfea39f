#include "audioeffectx.h"

#include "AudioThread.h"
#include "aeffeditor.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

void AudioEffectX::wantEvents(int32_t filter) {
    if (audioMaster) audioMaster(&cEffect, audioMasterWantMidi, 0, filter, nullptr, 0.0f);
}

VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter) {
    if (!audioMaster) return nullptr;
    return reinterpret_cast<VstTimeInfo*>(
        audioMaster(&cEffect, audioMasterGetTime, 0, filter, nullptr, 0.0f));
}

bool AudioEffectX::updateDisplay() {
    return audioMaster && audioMaster(&cEffect, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f) != 0;
}

int32_t AudioEffectX::getCurrentProcessLevel() {
    if (!audioMaster) return kVstProcessLevelUnknown;
    return static_cast<int32_t>(
        audioMaster(&cEffect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f));
}

bool AudioEffectX::isAudioThread() {
    if (audio_thread::isMarked()) return true;
    const int32_t level = getCurrentProcessLevel();
    return level == kVstProcessLevelRealtime || level == kVstProcessLevelPrefetch;
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    switch (opcode) {
        case effProcessEvents:
            audio_thread::mark();
            return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
        case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
        case effGetProgramNameIndexed:
            return ptr && getProgramNameIndexed(static_cast<int32_t>(value), index,
                                                static_cast<char*>(ptr))
                       ? 1
                       : 0;
        case effGetPlugCategory: return getPlugCategory();
        case effGetEffectName: return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetVendorString: return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetProductString: return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        case effCanDo: return ptr ? canDo(static_cast<char*>(ptr)) : 0;
        case effGetVstVersion: return getVstVersion();
        case effEditKeyDown:
        case effEditKeyUp: {
            if (!editor) return 0;
            // Modifiers come as a float; anything outside a byte counts as none.
            const unsigned char modifier =
                opt >= 0.0f && opt < 256.0f ? static_cast<unsigned char>(opt) : 0;
            VstKeyCode key{index, static_cast<unsigned char>(value & 0xFF), modifier};
            return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1
                                                                                              : 0;
        }
        case effSetEditKnobMode:
            return editor && editor->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
        default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
