/*
 * Plays the host to a VST 3 module: loads the library, has its factory make a processor and a
 * controller, and feeds them streams, parameter changes and events. A Module must outlive the
 * Plugin made from it, since the objects' code goes with the library. Both constructors return
 * early on failure, which ok() then reports. On a good Plugin the calls run start, process for
 * each block, then stop, while the handler and the frame record what the plug-in asks of its host.
 */
#include "Vst3TestHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

#include "Identity.h"

namespace vst3test {

namespace {

// A handler into one of the run loop's lists, which holds a reference to it.
template <class Handler, class Value>
tresult enter(std::vector<std::pair<Handler*, Value>>& list, Handler* handler, Value value) {
    // A handler entered twice gets two entries and two references; leave takes out one of them per
    // call.
    handler->addRef();
    list.emplace_back(handler, value);
    return kResultOk;
}

// The handler out of the list, its reference given back; kInvalidArgument where it is not in it.
template <class Handler, class Value>
tresult leave(std::vector<std::pair<Handler*, Value>>& list, Handler* handler) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->first == handler) {
            // The erase invalidates the iterator, so the loop ends here; the entry is gone before
            // release can run the handler's own code.
            list.erase(it);
            handler->release();
            return kResultOk;
        }
    return kInvalidArgument;
}

}  // namespace

tresult StreamInParts::read(void* buffer, int32_t numBytes, int32_t* numBytesRead) {
    // With largest_ 4, a request for 10 bytes asks the base for 4, so a reader must loop on
    // numBytesRead to get the rest.
    return MemoryStream::read(buffer, std::min(numBytes, largest_), numBytesRead);
}

void ParamChanges::add(ParamID id, int32_t offset, ParamValue value) {
    if (!ParameterChanges::add(id, offset, value))
        ADD_FAILURE() << "no room for a point of " << id << " at " << offset;
}

std::vector<std::pair<int32_t, ParamValue>> ParamChanges::of(ParamID id) {
    std::vector<std::pair<int32_t, ParamValue>> points;
    for (int32_t i = 0; i < getParameterCount(); ++i) {
        IParamValueQueue* queue = getParameterData(i);
        // Queues are matched by id, not by index; should several carry the same id, their points
        // are joined in queue order.
        if (queue->getParameterId() != id) continue;
        for (int32_t k = 0; k < queue->getPointCount(); ++k) {
            std::pair<int32_t, ParamValue> point;
            queue->getPoint(k, point.first, point.second);
            points.push_back(point);
        }
    }
    return points;
}

void EventList::noteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    // The last two fields are length 0 and note id -1, meaning no id. The note-off struct orders
    // its fields differently: there the id comes before the tuning.
    e.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
    add(e);
}

void EventList::noteOff(int32_t offset, int16_t channel, int16_t pitch) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOffEvent;
    e.noteOff = {channel, pitch, 0.0f, -1, 0.0f};
    add(e);
}

void EventList::add(Event e) {
    if (addEvent(e) != kResultOk) ADD_FAILURE() << "no room for an event at " << e.sampleOffset;
}

tresult ComponentHandler::beginEdit(ParamID id) {
    calls.push_back("begin " + std::to_string(id));
    return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized) {
    // The text holds the id alone; the value goes into performed, so a test can compare it as a
    // number.
    calls.push_back("perform " + std::to_string(id));
    performed.emplace_back(id, valueNormalized);
    return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id) {
    calls.push_back("end " + std::to_string(id));
    return kResultOk;
}

tresult ComponentHandler::restartComponent(int32_t flags) {
    calls.push_back("restart " + std::to_string(flags));
    return kResultOk;
}

tresult HostApplication::getName(String128 name) {
    toText("Brakvane tests", name);
    return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** obj) {
    *obj = nullptr;
    return kNotImplemented;
}

tresult Frame::queryInterface(const TUID iid, void** obj) {
    // Must come before the base's lookup, which knows IRunLoop as one of the frame's interfaces.
    // Clearing offersRunLoop gives the view a host without one.
    if (!offersRunLoop && sameUid(iid, IRunLoop::iid.bytes)) {
        *obj = nullptr;
        return kNoInterface;
    }
    return HostObject::queryInterface(iid, obj);
}

tresult Frame::resizeView(IPlugView*, ViewRect*) {
    ++resizes;
    // The request is counted but refused.
    return kResultFalse;
}

tresult Frame::registerEventHandler(IEventHandler* handler, FileDescriptor fd) {
    return enter(handlers, handler, fd);
}

tresult Frame::unregisterEventHandler(IEventHandler* handler) { return leave(handlers, handler); }

tresult Frame::registerTimer(ITimerHandler* handler, TimerInterval milliseconds) {
    return enter(timers, handler, milliseconds);
}

tresult Frame::unregisterTimer(ITimerHandler* handler) { return leave(timers, handler); }

void Frame::turn() {
    // Walks a copy, because a callback may register or unregister handlers and so invalidate the
    // list's iterators. A handler added here waits for the next turn.
    for (const auto& [handler, fd] : std::vector(handlers)) {
        pollfd p{fd, POLLIN, 0};
        // A timeout of 0 keeps the turn from blocking when nothing is pending.
        if (poll(&p, 1, 0) > 0) handler->onFDIsSet(fd);
    }
    // The interval is ignored: a timer fires once a turn, however short or long its milliseconds.
    // The copy is taken after the handlers ran, so a timer they registered fires in this same
    // turn.
    for (const auto& timer : std::vector(timers)) timer.first->onTimer();
}

Module::Module(const std::string& path) {
    // RTLD_NOW resolves functions at load, so a missing one fails here with a dlerror text rather
    // than at its first call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = dlerror();
        return;
    }
    auto entry = reinterpret_cast<ModuleEntryProc>(symbol(kModuleEntryName));
    auto get = reinterpret_cast<GetFactoryProc>(symbol(kGetFactoryProcName));
    if (!entry || !get || !entry(handle_)) {
        error_ = path + ": no ModuleEntry or GetPluginFactory, or ModuleEntry failed";
        return;
    }
    factory_ = get();
    if (!factory_) error_ = "GetPluginFactory gave no factory";
}

Module::~Module() {
    // The factory's code is in the library, so its reference goes back before ModuleExit, and
    // dlclose comes last.
    if (factory_) factory_->release();
    if (auto exit = reinterpret_cast<ModuleExitProc>(symbol(kModuleExitName))) exit();
    if (handle_) dlclose(handle_);
}

// Without the check, dlsym on a null handle could search the whole process instead of this module.
void* Module::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

Plugin::Plugin(const Module& module) {
    if (!module.ok()) return;
    component = module.create<IComponent>(processorClass());
    if (!component || component->initialize(&application) != kResultOk) return;
    void* obj = nullptr;
    // This reference is separate from component's, so the destructor releases both.
    if (component->queryInterface(IAudioProcessor::iid.bytes, &obj) == kResultOk)
        processor = static_cast<IAudioProcessor*>(obj);
    TUID named;
    if (component->getControllerClassId(named) != kResultOk) return;
    Uid cid;
    std::memcpy(cid.bytes, named, sizeof named);
    controller = module.create<IEditController>(cid);
    if (!controller || controller->initialize(&application) != kResultOk) {
        // Nulled so that ok() is false and the destructor doesn't terminate a controller that
        // failed to initialise.
        if (controller) controller->release();
        controller = nullptr;
        return;
    }
    controller->setComponentHandler(&handler);
    MemoryStream stream;
    component->getState(&stream);
    // Writing left the position at the end; the controller has to read from the start.
    stream.rewind();
    controller->setComponentState(&stream);
}

Plugin::~Plugin() {
    if (controller) {
        // Takes the handler back before the controller goes, as it is a member of this object.
        controller->setComponentHandler(nullptr);
        controller->terminate();
        controller->release();
    }
    if (processor) processor->release();
    if (component) {
        component->setActive(0);
        component->terminate();
        component->release();
    }
}

bool Plugin::start(double rate, int32_t maxBlock) {
    ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
    return processor->setupProcessing(setup) == kResultOk && component->setActive(1) == kResultOk &&
           processor->setProcessing(1) == kResultOk;
}

void Plugin::stop() {
    processor->setProcessing(0);
    component->setActive(0);
}

tresult Plugin::process(Block& block) {
    // The bus struct takes non-const pointers, hence the casts. These arrays and both bus structs
    // live on this stack frame, so they are valid only during the call.
    float* in[2] = {const_cast<float*>(block.in[0]), const_cast<float*>(block.in[1])};
    AudioBusBuffers input{};
    input.numChannels = 2;
    input.silenceFlags = block.inputSilence;
    input.channelBuffers32 = in;
    AudioBusBuffers output{};
    output.numChannels = 2;
    output.channelBuffers32 = block.out;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = block.frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = block.changes;
    data.outputParameterChanges = block.outputChanges;
    data.inputEvents = block.events;
    data.processContext = block.context;
    const tresult result = processor->process(data);
    block.outputSilence = output.silenceFlags;
    return result;
}

std::vector<uint8_t> Plugin::state() {
    MemoryStream stream;
    if (component->getState(&stream) != kResultOk) return {};
    return stream.bytes();
}

tresult Plugin::setState(const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    const tresult result = component->setState(&stream);
    if (result != kResultOk) return result;
    // The processor has already read from the first stream, so the controller gets a fresh one. It
    // gets none if the processor refused the state.
    MemoryStream again(bytes);
    return controller->setComponentState(&again);
}

Uid processorClass() {
    const auto& w = identity::kVst3ProcessorId;
    return makeUid(w[0], w[1], w[2], w[3]);
}

Uid controllerClass() {
    const auto& w = identity::kVst3ControllerId;
    return makeUid(w[0], w[1], w[2], w[3]);
}

std::string text(const TChar* s) {
    std::string out;
    // Stops at the terminator or after 128 units; a unit of 0x80 or above becomes '?'.
    for (size_t i = 0; i < 128 && s[i]; ++i) out += s[i] < 0x80 ? static_cast<char>(s[i]) : '?';
    return out;
}

void toText(const std::string& s, String128 out) {
    size_t i = 0;
    // The cast prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. Stopping at 127
    // leaves room for the terminator, so a text of 200 bytes is cut to 127.
    for (; i < s.size() && i < 127; ++i) out[i] = static_cast<unsigned char>(s[i]);
    out[i] = 0;
}

}  // namespace vst3test
