/*
 * Drives one VST 2 effect from the host's side. load opens the binary, calls its entry function
 * and ties the returned AEffect to the Plugin through the effect's user field. From then on
 * requests go out through dispatch or the effect's own function pointers, and the plug-in's
 * requests come back through hostCallback to answer. The two directions share the sample rate and
 * block size, which the setters store and answer reports. The wrappers use effect_ unchecked,
 * which holds because load hands out a Plugin only once it has an effect.
 */
#include "VstHost.h"

#include <cstring>

#include "AboutHost.h"

namespace vsthost {

namespace {

typedef AEffect*(VSTCALLBACK* EntryFunction)(audioMasterCallback);

// The host being created on this thread: plug-ins call back before their structure exists.
thread_local Plugin* loading = nullptr;

const char* const kHostCanDo[] = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
                                  "receiveVstEvents", "receiveVstMidiEvent", "sizeWindow",
                                  "startStopProcess", "supplyIdle"};

}  // namespace

// Each early return destroys plugin while effect_ is still null, so the destructor sends effClose
// only to an effect that passed every check. On success error is left untouched.
std::unique_ptr<Plugin> Plugin::load(const std::string& path, std::string* error,
                                     LoadFailure* failure) {
    // Gives why something to refer to when the caller passes no failure, so the code below can set
    // it unconditionally.
    LoadFailure ignored;
    LoadFailure& why = failure ? *failure : ignored;
    why = LoadFailure::none;
    std::unique_ptr<Plugin> plugin(new Plugin());
    std::string reason;
    if (!plugin->library_.open(path, &reason)) {
        if (error) *error = path + ": cannot load: " + reason;
        why = LoadFailure::cannotLoad;
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryFunction>(plugin->library_.symbol("VSTPluginMain"));
    // Tried second, so a binary exporting both names is entered through VSTPluginMain.
    if (!entry) entry = reinterpret_cast<EntryFunction>(plugin->library_.symbol("main"));
    if (!entry) {
        if (error) *error = path + ": no VST 2 entry (VSTPluginMain or main)";
        why = LoadFailure::noEntry;
        return nullptr;
    }
    // Set only around the entry call, when no effect can lead a callback to its host yet. Clearing
    // it right after keeps a later callback without an effect from reaching a Plugin that may be
    // gone.
    loading = plugin.get();
    AEffect* effect = entry(&Plugin::hostCallback);
    loading = nullptr;
    if (!effect) {
        if (error) *error = path + ": the plug-in created no effect";
        why = LoadFailure::noEffect;
        return nullptr;
    }
    // Checked before user is written or the dispatcher is called: without the magic number the
    // memory can't be taken for an AEffect.
    if (effect->magic != kEffectMagic) {
        if (error) *error = path + ": the entry returned no VST 2 effect";
        why = LoadFailure::notVst2;
        return nullptr;
    }
    // From here on callbacks from any thread find this Plugin, while loading is visible only to
    // the thread that runs load.
    effect->user = plugin.get();
    plugin->effect_ = effect;
    return plugin;
}

// The body runs before the members are destroyed, so the plug-in's code is still loaded while it
// handles effClose, and callbacks it makes meanwhile reach a whole object.
Plugin::~Plugin() {
    if (effect_) effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
}

intptr_t VSTCALLBACK Plugin::hostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                          intptr_t value, void* ptr, float opt) {
    Plugin* host = effect && effect->user ? static_cast<Plugin*>(effect->user) : loading;
    // Needs no host, so it is answered even when none is found. 2400 means VST 2.4.
    if (opcode == audioMasterVersion) return 2400;
    return host ? host->answer(opcode, index, value, ptr, opt) : 0;
}

// The first stage to claim an opcode decides the answer: the log, then answerAboutHost, then the
// switch. An opcode that none of them knows gets 0.
intptr_t Plugin::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (log_.record(opcode, index, opt)) return 1;
    intptr_t about = 0;
    if (answerAboutHost(opcode, ptr, "Brakvane test host", kHostCanDo, &about)) return about;
    switch (opcode) {
        case audioMasterWantMidi: ++wantMidiRequests; return 1;
        case audioMasterGetTime:
            ++timeInfoRequests;
            // The plug-in gets the address of the member itself, not a copy, so it is valid only
            // as long as this Plugin lives.
            return timeInfoAvailable ? reinterpret_cast<intptr_t>(&timeInfo) : 0;
        // The answer is an integer, so a fraction is dropped: 44100.5 is reported as 44100, though
        // setSampleRate sends the full float.
        case audioMasterGetSampleRate: return static_cast<intptr_t>(sampleRate_.load());
        case audioMasterGetBlockSize: return blockSize_;
        case audioMasterUpdateDisplay: ++updateDisplayRequests; return 1;
        case audioMasterGetCurrentProcessLevel: return processLevel;
        case audioMasterIOChanged:
        case audioMasterSizeWindow: return 1;
        default: return 0;
    }
}

intptr_t Plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void Plugin::open() { dispatch(effOpen); }

void Plugin::setSampleRate(float rate) {
    // Stored first, so a plug-in that asks for the rate while handling effSetSampleRate already
    // gets the new one. setBlockSize keeps the same order.
    sampleRate_ = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void Plugin::setBlockSize(int32_t frames) {
    blockSize_ = frames;
    dispatch(effSetBlockSize, 0, frames);
}

// One opcode serves both directions: value 1 switches the effect on, 0 switches it off.
void Plugin::resume() { dispatch(effMainsChanged, 0, 1); }
void Plugin::suspend() { dispatch(effMainsChanged, 0, 0); }
void Plugin::startProcess() { dispatch(effStartProcess); }
void Plugin::stopProcess() { dispatch(effStopProcess); }

// The buffer starts zeroed, so a plug-in that writes nothing yields an empty string. With size 64
// it has 65 bytes, and 64 characters written without a terminator still end inside it.
std::string Plugin::text(int32_t opcode, int32_t index, size_t size) {
    std::vector<char> buffer(size + 1, 0);  // one spare zero in case the plug-in fills it all
    dispatch(opcode, index, 0, buffer.data());
    return std::string(buffer.data());
}

std::string Plugin::effectName() { return text(effGetEffectName, 0, kVstMaxEffectNameLen); }
std::string Plugin::vendorString() { return text(effGetVendorString, 0, kVstMaxVendorStrLen); }
std::string Plugin::productString() { return text(effGetProductString, 0, kVstMaxProductStrLen); }
int32_t Plugin::vendorVersion() { return static_cast<int32_t>(dispatch(effGetVendorVersion)); }
int32_t Plugin::category() { return static_cast<int32_t>(dispatch(effGetPlugCategory)); }
int32_t Plugin::vstVersion() { return static_cast<int32_t>(dispatch(effGetVstVersion)); }

// Passes a writable, zero-terminated copy, since dispatch takes a non-const pointer. The raw
// answer is returned because it has three meanings: 1 for yes, -1 for no, 0 for don't know.
intptr_t Plugin::canDo(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    return dispatch(effCanDo, 0, 0, buffer.data());
}

void Plugin::setParameter(int32_t index, float value) {
    effect_->setParameter(effect_, index, value);
}

float Plugin::getParameter(int32_t index) { return effect_->getParameter(effect_, index); }

// Hosts conventionally allow 8 characters for these texts; many give far more, as this one does.
constexpr size_t kParameterTextRoom = 64;

std::string Plugin::parameterName(int32_t index) {
    return text(effGetParamName, index, kParameterTextRoom);
}
std::string Plugin::parameterLabel(int32_t index) {
    return text(effGetParamLabel, index, kParameterTextRoom);
}
std::string Plugin::parameterDisplay(int32_t index) {
    return text(effGetParamDisplay, index, kParameterTextRoom);
}

void Plugin::setProgram(int32_t program) { dispatch(effSetProgram, 0, program); }
int32_t Plugin::program() { return static_cast<int32_t>(dispatch(effGetProgram)); }

void Plugin::setProgramName(const std::string& name) {
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    dispatch(effSetProgramName, 0, 0, buffer.data());
}

std::string Plugin::programName() { return text(effGetProgramName, 0, kVstMaxProgNameLen); }

// The program goes in index and the category in value. name is written only on success, and the
// extra byte ends a text that fills all kVstMaxProgNameLen characters.
bool Plugin::programNameIndexed(int32_t index, std::string* name, int32_t category) {
    char buffer[kVstMaxProgNameLen + 1] = {};
    const bool ok = dispatch(effGetProgramNameIndexed, index, category, buffer) != 0;
    if (ok && name) *name = buffer;
    return ok;
}

std::vector<uint8_t> Plugin::chunk(bool preset) {
    void* data = nullptr;
    // The plug-in stores the address of its own memory in data and returns the size in bytes. The
    // bytes are copied at once, as that memory stays the plug-in's to change or free.
    const intptr_t size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (!data || size <= 0) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

bool Plugin::setChunk(const std::vector<uint8_t>& bytes, bool preset) {
    // The interface hands the bytes over as writable: the plug-in gets a copy of its own.
    std::vector<uint8_t> data(bytes);
    // data() of an empty vector may or may not be null, so an empty chunk is passed explicitly as
    // null with size 0.
    return dispatch(effSetChunk, preset ? 1 : 0, static_cast<intptr_t>(data.size()),
                    data.empty() ? nullptr : data.data()) != 0;
}

void Plugin::processReplacing(float** inputs, float** outputs, int32_t frames) {
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

void Plugin::process(float** inputs, float** outputs, int32_t frames) {
    effect_->process(effect_, inputs, outputs, frames);
}

intptr_t Plugin::processEvents(VstEvents* events) {
    return dispatch(effProcessEvents, 0, 0, events);
}

intptr_t Plugin::sendMidi(const std::vector<MidiMessage>& midi) {
    // The list below points into this vector, so it is sized once, never grows, and lives until
    // processEvents returns. Fields not set in the loop stay zero.
    std::vector<VstMidiEvent> events(midi.size());
    // VstEvents declares two pointers; room for the rest follows it in the same block.
    const size_t count = midi.size();
    // Five events need room for three more pointers; two or fewer fit in those declared.
    std::vector<char> block(sizeof(VstEvents) + sizeof(VstEvent*) * (count > 2 ? count - 2 : 0));
    auto* list = reinterpret_cast<VstEvents*>(block.data());
    list->numEvents = static_cast<int32_t>(count);
    for (size_t i = 0; i < count; ++i) {
        VstMidiEvent& e = events[i];
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = midi[i].deltaFrames;
        e.midiData[0] = static_cast<char>(midi[i].status);
        e.midiData[1] = static_cast<char>(midi[i].data1);
        e.midiData[2] = static_cast<char>(midi[i].data2);
        list->events[i] = reinterpret_cast<VstEvent*>(&e);
    }
    return processEvents(list);
}

// The plug-in answers with a pointer to a rectangle of its own, which is copied out so the caller
// doesn't depend on its lifetime. On false, rect is left as it was.
bool Plugin::editorRect(ERect* rect) {
    ERect* answer = nullptr;
    if (!dispatch(effEditGetRect, 0, 0, &answer) || !answer) return false;
    *rect = *answer;
    return true;
}

bool Plugin::openEditor(void* parent) { return dispatch(effEditOpen, 0, 0, parent) != 0; }
void Plugin::closeEditor() { dispatch(effEditClose); }
void Plugin::idleEditor() { dispatch(effEditIdle); }

}  // namespace vsthost
