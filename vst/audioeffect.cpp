#include "audioeffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AudioThread.h"
#include "aeffeditor.h"

namespace {

AudioEffect* objectOf(AEffect* e) { return static_cast<AudioEffect*>(e->object); }

// The host calls these plain functions; no exception may cross back into it.
intptr_t VSTCALLBACK dispatchEffect(AEffect* e, int32_t opcode, int32_t index, intptr_t value,
                                    void* ptr, float opt) {
    try {
        return objectOf(e)->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void VSTCALLBACK processEffect(AEffect* e, float** inputs, float** outputs, int32_t frames) {
    audio_thread::mark();
    try {
        objectOf(e)->process(inputs, outputs, frames);
    } catch (...) {
    }
}

void VSTCALLBACK processReplacingEffect(AEffect* e, float** inputs, float** outputs,
                                        int32_t frames) {
    audio_thread::mark();
    try {
        objectOf(e)->processReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

void VSTCALLBACK setParameterEffect(AEffect* e, int32_t index, float value) {
    try {
        objectOf(e)->setParameter(index, value);
    } catch (...) {
    }
}

float VSTCALLBACK getParameterEffect(AEffect* e, int32_t index) {
    try {
        return objectOf(e)->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}

}  // namespace

void vst_strncpy(char* dst, const char* src, size_t size) {
    if (size == 0) return;
    size_t n = 0;
    while (n + 1 < size && src[n] != 0) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
}

AudioEffect::AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processEffect;
    cEffect.setParameter = setParameterEffect;
    cEffect.getParameter = getParameterEffect;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = CCONST('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEffect;
}

AudioEffect::~AudioEffect() { delete editor; }

void AudioEffect::setFlag(int32_t flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    if (audioMaster) audioMaster(&cEffect, audioMasterAutomate, index, 0, nullptr, value);
}

intptr_t AudioEffect::getMasterVersion() {
    return audioMaster ? audioMaster(&cEffect, audioMasterVersion, 0, 0, nullptr, 0.0f) : 0;
}

void AudioEffect::masterIdle() {
    if (audioMaster) audioMaster(&cEffect, audioMasterIdle, 0, 0, nullptr, 0.0f);
}

bool AudioEffect::beginEdit(int32_t index) {
    return audioMaster && audioMaster(&cEffect, audioMasterBeginEdit, index, 0, nullptr, 0.0f) != 0;
}

bool AudioEffect::endEdit(int32_t index) {
    return audioMaster && audioMaster(&cEffect, audioMasterEndEdit, index, 0, nullptr, 0.0f) != 0;
}

void AudioEffect::long2string(long value, char* text) {
    if (value > 99999999L || value < -9999999L) {
        std::strcpy(text, "Huge!");
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%7ld", value);
    vst_strncpy(text, buffer, 9);
}

// Sign, integer digits, a point and fraction digits up to eight characters; the fraction is cut,
// never rounded, so 0.285f (0.28499999...) reads "0.284999".
void AudioEffect::float2string(float value, char* text) {
    double v = value;
    if (std::isnan(v)) {
        std::strcpy(text, "NaN");
        return;
    }
    const bool negative = v < 0.0;
    if (negative) v = -v;
    if (v > (negative ? 9999999.0 : 99999999.0)) {
        std::strcpy(text, "Huge!");
        return;
    }
    double integral = std::floor(v);
    double fraction = v - integral;
    char buffer[16];
    int n = std::snprintf(buffer, sizeof buffer, "%s%lld", negative ? "-" : "",
                          static_cast<long long>(integral));
    if (n < 8) buffer[n++] = '.';
    while (n < 8) {
        fraction *= 10.0;
        int digit = static_cast<int>(fraction);
        if (digit > 9) digit = 9;
        buffer[n++] = static_cast<char>('0' + digit);
        fraction -= digit;
    }
    buffer[n] = 0;
    std::strcpy(text, buffer);
}

void AudioEffect::dB2string(float value, char* text) {
    if (value <= 0.0f)
        std::strcpy(text, "-oo");
    else
        float2string(static_cast<float>(20.0 * std::log10(static_cast<double>(value))), text);
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
    switch (opcode) {
        case effOpen: open(); return 0;
        case effClose:
            close();
            delete this;
            return 1;
        case effSetProgram:  // the effect refuses negative numbers; none may wrap into range
            if (value >= INT32_MIN && value < numPrograms) setProgram(static_cast<int32_t>(value));
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName:
            if (ptr) setProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetProgramName:
            if (ptr) getProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetParamLabel:
            if (ptr) getParameterLabel(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamDisplay:
            if (ptr) getParameterDisplay(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamName:
            if (ptr) getParameterName(index, static_cast<char*>(ptr));
            return 0;
        case effSetSampleRate: setSampleRate(opt); return 0;
        case effSetBlockSize: setBlockSize(static_cast<int32_t>(value)); return 0;
        case effMainsChanged:
            if (value)
                resume();
            else
                suspend();
            return 0;
        case effEditGetRect: return editor && ptr ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
        case effEditOpen: return editor ? editor->open(ptr) : 0;
        case effEditClose:
            if (editor) editor->close();
            return 0;
        case effEditIdle:
            if (editor) editor->idle();
            return 0;
        case effIdentify: return CCONST('N', 'v', 'E', 'f');
        // index 1: the current program's chunk, 0: the bank's.
        case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
        case effSetChunk:
            if (value < 0 || value > INT32_MAX) return 0;
            return setChunk(ptr, static_cast<int32_t>(value), index != 0);
        default: return 0;
    }
}
