// The host's side of VST 3 for the tests: the built module opened as a host opens it (dlopen,
// ModuleEntry, GetPluginFactory), a processor and its controller made by the factory and
// connected as a DAW connects them, and the objects a host hands over: streams, parameter
// changes, event lists, the component handler, the view's frame and run loop. Every host object
// lives on the test's stack or in the test host; their reference counts are kept for form only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Vst3Controller.h"
#include "Vst3Events.h"
#include "Vst3Factory.h"
#include "Vst3Host.h"
#include "Vst3Processor.h"
#include "Vst3View.h"

namespace vst3test {

using namespace vst3;

// The FUnknown part of a host object: it hands out itself as I, and FUnknown.
template <class I>
class HostObject : public I {
public:
    tresult VST3_CALL queryInterface(const TUID iid, void** obj) override {
        if (sameUid(iid, FUnknown::iid.bytes) || sameUid(iid, I::iid.bytes)) {
            *obj = static_cast<I*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t VST3_CALL addRef() override { return ++refs; }
    uint32_t VST3_CALL release() override { return --refs; }
    int refs = 1;
};

// A stream over bytes in memory.
class MemoryStream : public HostObject<IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> b) : bytes(std::move(b)) {}
    tresult VST3_CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;
    tresult VST3_CALL write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override;
    tresult VST3_CALL seek(int64_t pos, int32_t mode, int64_t* result) override;
    tresult VST3_CALL tell(int64_t* pos) override;

    std::vector<uint8_t> bytes;
    size_t at = 0;
    int32_t largestRead = 0;  // a stream may hand over fewer bytes than asked; 0: all it has
};

class ParamQueue : public HostObject<IParamValueQueue> {
public:
    explicit ParamQueue(ParamID id) : id(id) {}
    ParamID VST3_CALL getParameterId() override { return id; }
    int32_t VST3_CALL getPointCount() override { return static_cast<int32_t>(points.size()); }
    tresult VST3_CALL getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) override;
    tresult VST3_CALL addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) override;

    ParamID id;
    std::vector<std::pair<int32_t, ParamValue>> points;
};

// One block's changes, in or out. Queues are kept by address: reserve enough room first.
class ParamChanges : public HostObject<IParameterChanges> {
public:
    ParamChanges() { queues.reserve(64); }
    int32_t VST3_CALL getParameterCount() override { return static_cast<int32_t>(queues.size()); }
    IParamValueQueue* VST3_CALL getParameterData(int32_t index) override;
    IParamValueQueue* VST3_CALL addParameterData(const ParamID& id, int32_t& index) override;

    void add(ParamID id, int32_t offset, ParamValue value);
    // The points of the queue for id, if any.
    std::vector<std::pair<int32_t, ParamValue>> of(ParamID id) const;

    std::vector<ParamQueue> queues;
};

class EventList : public HostObject<IEventList> {
public:
    int32_t VST3_CALL getEventCount() override { return static_cast<int32_t>(events.size()); }
    tresult VST3_CALL getEvent(int32_t index, Event& e) override;
    tresult VST3_CALL addEvent(Event& e) override;

    void noteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity);
    void noteOff(int32_t offset, int16_t channel, int16_t pitch);

    std::vector<Event> events;
};

// What the controller told the host, in order: "begin 7", "perform 7 1", "end 7", "restart 4".
class ComponentHandler : public HostObject<IComponentHandler> {
public:
    tresult VST3_CALL beginEdit(ParamID id) override;
    tresult VST3_CALL performEdit(ParamID id, ParamValue valueNormalized) override;
    tresult VST3_CALL endEdit(ParamID id) override;
    tresult VST3_CALL restartComponent(int32_t flags) override;

    std::vector<std::string> calls;
    std::vector<std::pair<ParamID, ParamValue>> performed;
};

class HostApplication : public HostObject<IHostApplication> {
public:
    tresult VST3_CALL getName(String128 name) override;
    tresult VST3_CALL createInstance(TUID cid, TUID interfaceId, void** obj) override;
};

// The view's frame, with the host's run loop, which the test turns by hand.
class Frame : public IPlugFrame, public IRunLoop {
public:
    tresult VST3_CALL queryInterface(const TUID iid, void** obj) override;
    uint32_t VST3_CALL addRef() override { return ++refs; }
    uint32_t VST3_CALL release() override { return --refs; }
    tresult VST3_CALL resizeView(IPlugView* view, ViewRect* newSize) override;
    tresult VST3_CALL registerEventHandler(IEventHandler* handler, FileDescriptor fd) override;
    tresult VST3_CALL unregisterEventHandler(IEventHandler* handler) override;
    tresult VST3_CALL registerTimer(ITimerHandler* handler, TimerInterval milliseconds) override;
    tresult VST3_CALL unregisterTimer(ITimerHandler* handler) override;

    // One turn of the loop: every timer, and every handler whose descriptor is readable.
    void turn();

    int refs = 1;
    bool offersRunLoop = true;
    std::vector<std::pair<ITimerHandler*, TimerInterval>> timers;
    std::vector<std::pair<IEventHandler*, FileDescriptor>> handlers;
    int resizes = 0;
};

// The built module.
class Module {
public:
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool ok() const { return factory_ != nullptr; }
    const std::string& error() const { return error_; }
    IPluginFactory* factory() const { return factory_; }
    void* symbol(const char* name) const;
    // An instance of the class, as interface I; null when the factory makes none.
    template <class I>
    I* create(const Uid& cid) const {
        void* obj = nullptr;
        if (factory_->createInstance(cid.bytes, I::iid.bytes, &obj) != kResultOk) return nullptr;
        return static_cast<I*>(obj);
    }

private:
    void* handle_ = nullptr;
    IPluginFactory* factory_ = nullptr;
    std::string error_;
};

// The processor and its controller, initialised and connected as a host connects them: the
// controller named by the processor, the handler set, the processor's state read back into the
// controller.
class Plugin {
public:
    explicit Plugin(const Module& module);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ok() const { return component && processor && controller; }

    // setupProcessing, setActive and setProcessing; false where the processor refuses.
    bool start(double rate = 44100.0, int32_t maxBlock = 512);
    void stop();

    // One block of stereo audio through the processor, in place of out.
    struct Block {
        const float* in[2] = {};
        float* out[2] = {};
        int32_t frames = 0;
        ParamChanges* changes = nullptr;  // in
        ParamChanges* outputChanges = nullptr;
        EventList* events = nullptr;
        ProcessContext* context = nullptr;
        uint64_t inputSilence = 0;
        uint64_t outputSilence = 0;  // as the processor left it
    };
    tresult process(Block& block);

    // The processor's state as its bytes, and back into both components.
    std::vector<uint8_t> state();
    tresult setState(const std::vector<uint8_t>& bytes);

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    ComponentHandler handler;
    HostApplication application;
};

// The same time information as a ProcessContext: a host that counts in quarter notes.
ProcessContext contextOf(double samplePos, double sampleRate, double ppqPos, double barStartPos,
                         double tempo, bool playing);

// The Uids of the module's classes, from src/Identity.h.
Uid processorClass();
Uid controllerClass();

// A host's text, and back.
std::string text(const TChar* s);
void toText(const std::string& s, String128 out);

}  // namespace vst3test
