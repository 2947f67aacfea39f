// The host's side of VST 3 for the tests: the built module opened as a host opens it (dlopen,
// ModuleEntry, GetPluginFactory), a processor and its controller made by the factory and
// connected as a DAW connects them, and the objects a host hands over: the host library's
// streams, parameter changes and event lists, and the tests' own component handler, which keeps
// every call in order, and the view's frame, whose run loop the test turns by hand. Every host
// object lives on the test's stack or in the test host; their reference counts are kept for form
// only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Vst3Controller.h"
#include "Vst3Events.h"
#include "Vst3Factory.h"
#include "Vst3Host.h"
#include "Vst3Objects.h"
#include "Vst3Processor.h"
#include "Vst3View.h"

namespace vst3test {

using namespace vst3;
using vst3host::MemoryStream;

// A host object of the tests, counted but never deleted.
template <class... Interfaces>
using HostObject = vst3host::HostObject<vst3host::Lifetime::owned, Interfaces...>;

// A stream that hands over at most largest bytes a read, as a stream may.
class StreamInParts : public MemoryStream {
public:
    StreamInParts(std::vector<uint8_t> bytes, int32_t largest)
        : MemoryStream(std::move(bytes)), largest_(largest) {}
    tresult VST3_CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;

private:
    int32_t largest_;
};

// One block's changes, in or out, with room for more than a test hands over or the processor
// sends back.
class ParamChanges : public vst3host::ParameterChanges {
public:
    ParamChanges() : ParameterChanges(64, 16) {}
    // A point for the parameter; a failure of the test where there is no room for it.
    void add(ParamID id, int32_t offset, ParamValue value);
    // The points of the queue for id, if any.
    std::vector<std::pair<int32_t, ParamValue>> of(ParamID id);
};

// One block's events, with room for more than a test hands over.
class EventList : public vst3host::EventList {
public:
    EventList() : vst3host::EventList(64) {}
    void noteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity);
    void noteOff(int32_t offset, int16_t channel, int16_t pitch);

private:
    void add(Event e);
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
class Frame : public HostObject<IPlugFrame, IRunLoop> {
public:
    tresult VST3_CALL queryInterface(const TUID iid, void** obj) override;
    tresult VST3_CALL resizeView(IPlugView* view, ViewRect* newSize) override;
    tresult VST3_CALL registerEventHandler(IEventHandler* handler, FileDescriptor fd) override;
    tresult VST3_CALL unregisterEventHandler(IEventHandler* handler) override;
    tresult VST3_CALL registerTimer(ITimerHandler* handler, TimerInterval milliseconds) override;
    tresult VST3_CALL unregisterTimer(ITimerHandler* handler) override;

    // One turn of the loop: every timer, and every handler whose descriptor is readable.
    void turn();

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

// The Uids of the module's classes, from src/Identity.h.
Uid processorClass();
Uid controllerClass();

// A host's text, and back.
std::string text(const TChar* s);
void toText(const std::string& s, String128 out);

}  // namespace vst3test
