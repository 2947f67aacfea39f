// A small VST 2 host: loads a plug-in binary by path through its entry function, answers the
// plug-in's requests as a DAW does, and wraps every effect request in a typed call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Library.h"
#include "MessageLog.h"
#include "aeffectx.h"

namespace vsthost {

struct MidiMessage {
    uint8_t status, data1, data2;
    int32_t deltaFrames = 0;
};

// Why a binary gave no effect, for callers that tell the cases apart.
enum class LoadFailure { none, cannotLoad, noEntry, noEffect, notVst2 };

class Plugin {
public:
    // Loads the binary and creates the effect; null with a reason in error (and its kind in
    // failure) on failure.
    static std::unique_ptr<Plugin> load(const std::string& path, std::string* error,
                                        LoadFailure* failure = nullptr);
    ~Plugin();  // closes the effect and unloads the binary

    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    AEffect* effect() const { return effect_; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    // The structure's announcements
    int32_t numInputs() const { return effect_->numInputs; }
    int32_t numOutputs() const { return effect_->numOutputs; }
    int32_t numParams() const { return effect_->numParams; }
    int32_t numPrograms() const { return effect_->numPrograms; }
    int32_t flags() const { return effect_->flags; }
    int32_t uniqueId() const { return effect_->uniqueID; }
    int32_t version() const { return effect_->version; }  // the plug-in's own version

    // Life cycle; setSampleRate and setBlockSize also set what the host reports.
    void open();
    void setSampleRate(float rate);
    void setBlockSize(int32_t frames);
    void resume();
    void suspend();
    void startProcess();  // effStartProcess, after resume and before the first block
    void stopProcess();   // effStopProcess, after the last block and before suspend

    // Identity
    std::string effectName();
    std::string vendorString();
    std::string productString();
    int32_t vendorVersion();
    int32_t category();
    int32_t vstVersion();
    intptr_t canDo(const std::string& text);

    // Parameters
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    std::string parameterName(int32_t index);
    std::string parameterLabel(int32_t index);
    std::string parameterDisplay(int32_t index);

    // Programs
    void setProgram(int32_t program);
    int32_t program();
    void setProgramName(const std::string& name);
    std::string programName();
    // The name of program index; false when the plug-in has none for it.
    bool programNameIndexed(int32_t index, std::string* name, int32_t category = 0);

    // Chunks, for a plug-in whose programs are chunks (effFlagsProgramChunks): the current
    // program's (preset) or the whole bank's, as the plug-in hands them out (empty when it
    // gives none), and back to it (true when it took them).
    bool programsAreChunks() const { return (flags() & effFlagsProgramChunks) != 0; }
    std::vector<uint8_t> chunk(bool preset);
    bool setChunk(const std::vector<uint8_t>& bytes, bool preset);

    // Audio and events
    void processReplacing(float** inputs, float** outputs, int32_t frames);
    void process(float** inputs, float** outputs, int32_t frames);
    intptr_t processEvents(VstEvents* events);
    intptr_t sendMidi(const std::vector<MidiMessage>& messages);

    // Editor
    bool editorRect(ERect* rect);
    bool openEditor(void* parent);
    void closeEditor();
    void idleEditor();

    // What the host answers to the plug-in. The time information is handed out as it stands
    // here when timeInfoAvailable is true, null otherwise.
    VstTimeInfo timeInfo{};
    std::atomic<bool> timeInfoAvailable{true};
    std::atomic<int> timeInfoRequests{0};
    std::atomic<int> wantMidiRequests{0};
    // Requests to read the parameters and programs again (audioMasterUpdateDisplay).
    std::atomic<int> updateDisplayRequests{0};
    // What audioMasterGetCurrentProcessLevel answers, on any thread (VstProcessLevels); 0 says
    // nothing, as hosts that do not know the request answer.
    std::atomic<int32_t> processLevel{kVstProcessLevelUnknown};

    // Automation and begin/end-edit messages, in the order they came.
    std::vector<HostMessage> messages() const { return log_.messages(); }
    void clearMessages() { log_.clear(); }

private:
    Plugin() = default;
    static intptr_t VSTCALLBACK hostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                             intptr_t value, void* ptr, float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    std::string text(int32_t opcode, int32_t index, size_t size);

    pluginhost::Library library_;
    AEffect* effect_ = nullptr;
    std::atomic<float> sampleRate_{44100.0f};
    std::atomic<int32_t> blockSize_{512};
    MessageLog log_;
};

}  // namespace vsthost
