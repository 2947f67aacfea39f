// Base class of a VST 2 effect: owns the AEffect structure handed to the host, turns every host
// request into a virtual operation and wraps the host callback. Holds no effect logic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "aeffect.h"

class AEffEditor;

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffect();

    AEffect* getAeffect() { return &cEffect; }

    // Parameters
    virtual void setParameter(int32_t index, float value) {}
    virtual float getParameter(int32_t index) { return 0.0f; }
    // Applies the value through setParameter, then tells the host so it can record automation.
    virtual void setParameterAutomated(int32_t index, float value);

    // Audio
    virtual void process(float** inputs, float** outputs, int32_t sampleFrames) {}
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {}

    // Programs
    virtual int32_t getProgram() { return curProgram.load(std::memory_order_relaxed); }
    virtual void setProgram(int32_t program) {
        curProgram.store(program, std::memory_order_relaxed);
    }
    virtual void setProgramName(char* name) {}
    virtual void getProgramName(char* name) { *name = 0; }

    // Programs and banks as chunks of bytes that only the effect reads (programsAreChunks).
    // getChunk points *data at the effect's own bytes and answers their size; setChunk takes
    // byteSize bytes and answers non-zero when it took them. isPreset: the current program's,
    // otherwise the whole bank's. 0 for none.
    virtual int32_t getChunk(void** data, bool isPreset = false) { return 0; }
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset = false) { return 0; }

    // Texts of a parameter
    virtual void getParameterLabel(int32_t index, char* label) {}
    virtual void getParameterDisplay(int32_t index, char* text) {}
    virtual void getParameterName(int32_t index, char* text) {}

    virtual float getVu() { return 0.0f; }
    virtual void setSampleRate(float newRate) { sampleRate = newRate; }
    virtual void setBlockSize(int32_t newSize) { blockSize = newSize; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual void open() {}
    virtual void close() {}

    // What the effect reports to the host in its AEffect structure.
    virtual void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    virtual void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
    virtual void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    virtual void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
    virtual void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    // The host saves and restores programs and banks through getChunk and setChunk.
    virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    virtual void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }

    // The editor; the effect owns it and deletes it with itself.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

    // Host requests
    virtual intptr_t getMasterVersion();
    virtual void masterIdle();
    virtual bool beginEdit(int32_t index);
    virtual bool endEdit(int32_t index);

    // Display texts as hosts show them.
    static void long2string(long value, char* text);
    static void float2string(float value, char* text);
    static void dB2string(float value, char* text);

    // Handles one host request; unknown opcodes answer 0.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt);

protected:
    void setFlag(int32_t flag, bool state);

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    int32_t numPrograms;
    int32_t numParams;
    std::atomic<int32_t> curProgram{0};
    AEffect cEffect;
};

// Copies at most size - 1 characters and always terminates.
void vst_strncpy(char* dst, const char* src, size_t size);
