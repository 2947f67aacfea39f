/*
 * Loads a VST 3 module, makes a running plug-in of one of its classes and drives it as a host
 * would, through parameters, programs, states, an editor view and process calls. Control runs from
 * Module::load through Plugin::create and instantiate, then prepare, start and process; stop and
 * the destructor take the plug-in down again. The host's values gather in inputChanges_, the
 * controller's edits wait in edits_ until takeEdits moves them there, and a process call hands
 * that list over and empties it. The context, handler and frame given to the plug-in write what it
 * asks into one shared log, while the run loop serves its timers.
 */
#include "Vst3Plugin.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>

#include "Vst3Host.h"

namespace vst3host {

using namespace vst3;

namespace {

// The folder of a bundle's module for this build's processor and system, and the module's suffix.
#if defined(_WIN32)
constexpr const char* kBundleFolder = "x86_64-win";
#elif defined(__x86_64__)
constexpr const char* kBundleFolder = "x86_64-linux";
#elif defined(__aarch64__)
constexpr const char* kBundleFolder = "aarch64-linux";
#elif defined(__i386__)
constexpr const char* kBundleFolder = "i386-linux";
#elif defined(__arm__)
constexpr const char* kBundleFolder = "armv7l-linux";
#else
#error "no VST 3 bundle folder known for this processor"
#endif
#if defined(_WIN32)
// On Windows the module inside the bundle carries the same suffix as the bundle's own folder, so
// Foo.vst3 holds a Foo.vst3; elsewhere it holds a Foo.so.
constexpr const char* kModuleSuffix = ".vst3";
#else
constexpr const char* kModuleSuffix = ".so";
#endif

// Windows takes either slash in a path, and joins with its own.
#if defined(_WIN32)
constexpr const char* kSeparators = "/\\";
constexpr const char* kSeparator = "\\";
#else
constexpr const char* kSeparators = "/";
constexpr const char* kSeparator = "/";
#endif

// Keeps the last character whatever it is, so the root "/" stays "/", while "/a/Foo.vst3//"
// becomes "/a/Foo.vst3".
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && std::strchr(kSeparators, path.back())) path.pop_back();
    return path;
}

// False as well when the path does not exist or cannot be examined, since stat then fails.
bool isFolder(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// For fixed-size fields of the factory's structs: a field filled to its last byte has no
// terminator, so the length is bounded by size. Eight bytes holding "Fx" and zeros give "Fx";
// eight bytes without a zero give eight characters.
std::string text(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// Takes the handler's entries out of a run loop's list: kInvalidArgument when it had none.
template <typename Entry, typename Handler>
tresult unregister(std::vector<Entry>& list, Handler* handler) {
    const size_t before = list.size();
    // Removes every entry with this handler, not just the first. Erasing an entry drops the
    // reference it held, which may be the handler's last, so the pointer is only compared here and
    // not used afterwards.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Entry& e) { return e.handler.get() == handler; }),
               list.end());
    return list.size() < before ? kResultOk : kInvalidArgument;
}

// The state of a component or a controller; false when it refused.
template <typename Part>
bool stateOf(Part* part, std::vector<uint8_t>* bytes) {
    // The stream lives on the stack and is an owned host object: references the plug-in adds and
    // releases during the call are counted but cannot delete it. When getState refuses, *bytes
    // keeps what it had.
    MemoryStream stream;
    if (part->getState(&stream) != kResultOk) return false;
    *bytes = stream.bytes();
    return true;
}

// Taken from the steady clock, so that a change of the system's time neither fires timers early
// nor holds them back. Only differences between two results mean anything.
int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A host object of the interface I that hands our run loop out as well, to a plug-in that asks it
// for one, and keeps what the plug-in asks of it in the log.
template <typename I>
class OffersRunLoop : public HostObject<Lifetime::shared, I> {
public:
    // Shares the run loop instead of borrowing it: a plug-in may hold the context or the frame for
    // a while, and the run loop has to last as long as either of them.
    OffersRunLoop(CallLog& log, RunLoop* runLoop)
        : log_(log), runLoop_(Ref<RunLoop>::share(runLoop)) {}

    // IRunLoop is answered with a different object, so the reference added is the run loop's and
    // not this object's; the caller releases it through the pointer it receives. A null obj falls
    // through to the base, which answers kInvalidArgument.
    tresult VST3_CALL queryInterface(const TUID iid, void** obj) override {
        if (obj && sameUid(iid, IRunLoop::iid.bytes)) {
            runLoop_->addRef();
            *obj = static_cast<IRunLoop*>(runLoop_.get());
            return kResultOk;
        }
        return HostObject<Lifetime::shared, I>::queryInterface(iid, obj);
    }

protected:
    CallLog& log_;

private:
    Ref<RunLoop> runLoop_;
};

// Hands IMessage and IAttributeList out to the components.
class HostContext : public OffersRunLoop<IHostApplication> {
public:
    using OffersRunLoop::OffersRunLoop;

    tresult VST3_CALL getName(String128 name) override {
        toUtf16("Brakvane test host", name, 128);
        return kResultOk;
    }
    // Only messages and attribute lists can be made, and cid chooses which; interfaceId then
    // chooses the interface handed back. Of the two, only a message is recorded in the log. Any
    // other cid gets kResultFalse and a null *obj.
    tresult VST3_CALL createInstance(TUID cid, TUID interfaceId, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        FUnknown* made = nullptr;
        if (sameUid(cid, IMessage::iid.bytes)) {
            made = static_cast<IMessage*>(new Message);
            log_.record({HostCall::createMessage});
        } else if (sameUid(cid, IAttributeList::iid.bytes)) {
            made = static_cast<IAttributeList*>(new AttributeList);
        } else {
            return kResultFalse;
        }
        // A new object starts with one reference, ours. A query that succeeds adds the caller's,
        // making two, and our release leaves one. A query that fails adds none, so the release
        // deletes the object, and *obj has been set to null.
        const tresult r = made->queryInterface(interfaceId, obj);
        made->release();
        return r;
    }
};

// The controller's edits and requests, kept in the log.
class ComponentHandler
    : public HostObject<Lifetime::shared, IComponentHandler, IComponentHandler2> {
public:
    // The log and the edit queue are held by reference and have to outlive the handler's use.
    // restart_ is the way back into the Plugin, which this class does not otherwise know.
    ComponentHandler(CallLog& log, EditQueue& edits, std::function<void(int32_t)> restart)
        : log_(log), edits_(edits), restart_(std::move(restart)) {}

    tresult VST3_CALL beginEdit(ParamID id) override { return keep(HostCall::beginEdit, id); }
    // The value goes two ways: into the edit queue, from which the processor gets it with a later
    // block, and into the log. The answer is kResultOk even when the queue was full and the edit
    // was dropped.
    tresult VST3_CALL performEdit(ParamID id, ParamValue value) override {
        edits_.push(id, value);
        return keep(HostCall::performEdit, id, value);
    }
    tresult VST3_CALL endEdit(ParamID id) override { return keep(HostCall::endEdit, id); }
    // Logged before it is acted on, so the log shows the request ahead of anything that restart_
    // brings about.
    tresult VST3_CALL restartComponent(int32_t flags) override {
        keep(HostCall::restartComponent, static_cast<uint32_t>(flags));
        restart_(flags);
        return kResultOk;
    }
    tresult VST3_CALL setDirty(TBool state) override { return keep(HostCall::setDirty, state); }
    tresult VST3_CALL requestOpenEditor(FIDString) override {
        return keep(HostCall::requestOpenEditor);
    }
    tresult VST3_CALL startGroupEdit() override { return keep(HostCall::startGroupEdit); }
    tresult VST3_CALL finishGroupEdit() override { return keep(HostCall::finishGroupEdit); }

private:
    tresult keep(HostCall::Kind kind, uint32_t id = 0, double value = 0.0) {
        log_.record({kind, id, value});
        return kResultOk;
    }
    CallLog& log_;
    EditQueue& edits_;
    std::function<void(int32_t)> restart_;
};

// The view's frame: a resize is granted at once, and our run loop is asked of it.
class PlugFrame : public OffersRunLoop<IPlugFrame> {
public:
    using OffersRunLoop::OffersRunLoop;

    // The log gets the width as the id and the height as the value: a rectangle from (10, 10) to
    // (410, 310) is recorded as 400 and 300.
    tresult VST3_CALL resizeView(IPlugView* view, ViewRect* size) override {
        if (!view || !size) return kInvalidArgument;
        log_.record({HostCall::resizeView, static_cast<uint32_t>(size->right - size->left),
                     static_cast<double>(size->bottom - size->top)});
        // Only width and height are compared, not the position. A view that already reports the
        // requested size is not told of it again through onSize; a view that still has another
        // size, or cannot tell its size, is.
        ViewRect now{};
        if (view->getSize(&now) == kResultOk && now.right - now.left == size->right - size->left &&
            now.bottom - now.top == size->bottom - size->top)
            return kResultOk;
        return view->onSize(size);
    }
};

}  // namespace

// Turns a bundle's folder into the module file within it and leaves a path that is not a folder as
// it is. On 64-bit x86 Linux, "/p/Foo.vst3/" gives "/p/Foo.vst3/Contents/x86_64-linux/Foo.so". The
// result is not checked for existence here; load does that.
std::string modulePath(const std::string& path) {
    if (!isFolder(path)) return path;
    // Trailing separators have to go before the search for the last one: with "/p/Foo.vst3/" it
    // would otherwise find the end of the path, and the stem would be empty.
    const std::string bundle = withoutTrailingSeparators(path);
    const size_t slash = bundle.find_last_of(kSeparators);
    std::string stem = bundle.substr(slash == std::string::npos ? 0 : slash + 1);
    // The suffix is cut only when something is left before it, so a folder named just ".vst3"
    // keeps its whole name as the stem.
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".vst3") == 0)
        stem.resize(stem.size() - 5);
    return bundle + kSeparator + "Contents" + kSeparator + kBundleFolder + kSeparator + stem +
           kModuleSuffix;
}

// Looks at the text of the path alone, so it answers for bundles and single files alike, whether
// they exist or not. The comparison is case-sensitive: "Foo.VST3" is not accepted.
bool isVst3Path(const std::string& path) {
    const std::string p = withoutTrailingSeparators(path);
    return p.size() > 5 && p.compare(p.size() - 5, 5, ".vst3") == 0;
}

// Opens the library, runs its entry, takes the factory and reads its classes. On failure the
// result is null, and error and failure, either of which may be null, say why. A half-loaded
// module is cleaned up by its destructor, which relies on entered_ to know how far loading came.
std::shared_ptr<Module> Module::load(const std::string& path, std::string* error,
                                     LoadFailure* failure) {
    LoadFailure ignored;
    LoadFailure& why = failure ? *failure : ignored;
    auto fail = [&](LoadFailure kind, const std::string& reason) {
        why = kind;
        if (error) *error = path + ": " + reason;
        return nullptr;
    };
    why = LoadFailure::none;
    std::shared_ptr<Module> module(new Module());
    module->path_ = modulePath(path);
    struct stat s {};
    // Checked before opening, so that a path without a file is told apart, as notFound, from a
    // library the system cannot load.
    if (stat(module->path_.c_str(), &s) != 0)
        return fail(LoadFailure::notFound, "no module at " + module->path_);
    std::string reason;
    if (!module->library_.open(module->path_, &reason))
        return fail(LoadFailure::cannotLoad, "cannot load: " + reason);
    auto getFactory =
        reinterpret_cast<GetFactoryProc>(module->library_.symbol(kGetFactoryProcName));
    // Looked up before the entry function runs: a library that is no VST 3 module is turned away
    // without any of its initialization functions being called.
    if (!getFactory) return fail(LoadFailure::noEntry, "no VST 3 entry (GetPluginFactory)");
#if defined(_WIN32)
    if (auto init = reinterpret_cast<InitDllProc>(module->library_.symbol(kInitDllName))) {
        if (!init()) return fail(LoadFailure::refused, "InitDll failed");
    }
    // Set even when the module has no InitDll, which is optional here; the destructor then still
    // looks for ExitDll.
    module->entered_ = true;
#else
    auto entry = reinterpret_cast<ModuleEntryProc>(module->library_.symbol(kModuleEntryName));
    if (!entry) return fail(LoadFailure::noEntry, "no ModuleEntry");
    if (!entry(module->library_.handle())) return fail(LoadFailure::refused, "ModuleEntry failed");
    // Set only after the entry succeeded, so a module that refused to start does not get its exit
    // function called.
    module->entered_ = true;
#endif
    module->factory_ = Ref<IPluginFactory>::adopt(getFactory());
    if (!module->factory_) return fail(LoadFailure::noFactory, "GetPluginFactory gave no factory");
    module->factory_->getFactoryInfo(&module->info_);

    // Either may be empty, as an older factory offers only the base interface. The loop below then
    // falls back to the plainer class descriptions.
    auto factory2 = query<IPluginFactory2>(module->factory_.get());
    auto factory3 = query<IPluginFactory3>(module->factory_.get());
    const int32_t count = module->factory_->countClasses();
    for (int32_t i = 0; i < count; ++i) {
        ClassInfo c;
        PClassInfoW w{};
        PClassInfo2 two{};
        PClassInfo one{};
        // Asks for the richest description first and falls back for each class separately. Wide
        // fields are measured in characters and converted to UTF-8; the narrow ones are measured
        // in bytes with sizeof and taken as they are.
        if (factory3 && factory3->getClassInfoUnicode(i, &w) == kResultOk) {
            std::memcpy(c.cid.bytes, w.cid, 16);
            c.cardinality = w.cardinality;
            c.category = text(w.category, sizeof w.category);
            c.name = toUtf8(w.name, PClassInfo::kNameSize);
            c.flags = w.classFlags;
            c.subCategories = text(w.subCategories, sizeof w.subCategories);
            c.vendor = toUtf8(w.vendor, PClassInfoW::kVendorSize);
            c.version = toUtf8(w.version, PClassInfoW::kVersionSize);
            c.sdkVersion = toUtf8(w.sdkVersion, PClassInfoW::kVersionSize);
        } else if (factory2 && factory2->getClassInfo2(i, &two) == kResultOk) {
            std::memcpy(c.cid.bytes, two.cid, 16);
            c.cardinality = two.cardinality;
            c.category = text(two.category, sizeof two.category);
            c.name = text(two.name, sizeof two.name);
            c.flags = two.classFlags;
            c.subCategories = text(two.subCategories, sizeof two.subCategories);
            c.vendor = text(two.vendor, sizeof two.vendor);
            c.version = text(two.version, sizeof two.version);
            c.sdkVersion = text(two.sdkVersion, sizeof two.sdkVersion);
        } else if (module->factory_->getClassInfo(i, &one) == kResultOk) {
            std::memcpy(c.cid.bytes, one.cid, 16);
            c.cardinality = one.cardinality;
            c.category = text(one.category, sizeof one.category);
            c.name = text(one.name, sizeof one.name);
        } else {
            // A class that no interface describes is left out, so a position in classes_ need not
            // equal the factory's index. Classes are created by their cid, not by that index.
            continue;
        }
        module->classes_.push_back(c);
    }
    return module;
}

// The order matters: the factory is the module's own code and has to be released before the exit
// function shuts the module down. The exit function in turn needs the library, which as a member
// is still there while this body runs. It is called only after a successful entry.
Module::~Module() {
    factory_.reset();
#if defined(_WIN32)
    if (entered_)
        if (auto exit = reinterpret_cast<ExitDllProc>(library_.symbol(kExitDllName))) exit();
#else
    if (entered_)
        if (auto exit = reinterpret_cast<ModuleExitProc>(library_.symbol(kModuleExitName))) exit();
#endif
}

// The pointer leads into classes_, so it is good only as long as the module. Null when no class
// has the category.
const ClassInfo* Module::firstOf(const char* category) const {
    for (const ClassInfo& c : classes_)
        if (c.category == category) return &c;
    return nullptr;
}

tresult RunLoop::unregisterEventHandler(IEventHandler* handler) {
    log_.record({HostCall::unregisterEventHandler});
    return unregister(fds_, handler);
}

// The first call comes one full interval after registration. An interval of zero is refused, since
// such a timer would be due on every pass. The list holds its own reference to the handler until
// it is unregistered or the loop is cleared; refused requests are not logged.
tresult RunLoop::registerTimer(ITimerHandler* handler, TimerInterval milliseconds) {
    if (!handler || milliseconds == 0) return kInvalidArgument;
    log_.record({HostCall::registerTimer, static_cast<uint32_t>(milliseconds)});
    timers_.push_back({Ref<ITimerHandler>::share(handler), milliseconds,
                       nowMilliseconds() + static_cast<int64_t>(milliseconds)});
    return kResultOk;
}

tresult RunLoop::unregisterTimer(ITimerHandler* handler) {
    log_.record({HostCall::unregisterTimer});
    return unregister(timers_, handler);
}

// One pass of the loop: waits in dispatch no longer than the nearest timer allows, then calls the
// timers that are due. With a timeout of 50 and a timer due in 12 milliseconds the wait is 12;
// with a timer already overdue it is 0.
void RunLoop::runOnce(int timeoutMilliseconds) {
    int64_t now = nowMilliseconds();
    int64_t wait = timeoutMilliseconds;
    for (const Timer& t : timers_) wait = std::min(wait, std::max<int64_t>(t.due - now, 0));
    dispatch(static_cast<int>(wait));
    // As the platform's handlers are: from a copy, and only those still registered.
    now = nowMilliseconds();
    // onTimer may register or unregister timers and so change timers_ while we walk. The copy
    // keeps the walk valid, and its references keep a handler alive through its own call even if
    // it unregisters itself there.
    const std::vector<Timer> timers = timers_;
    for (const Timer& t : timers) {
        if (t.due > now) continue;
        auto at = std::find_if(timers_.begin(), timers_.end(),
                               [&](const Timer& u) { return u.handler.get() == t.handler.get(); });
        // A handler called earlier in this pass may have unregistered this one, which then must
        // not be called any more.
        if (at == timers_.end()) continue;
        // The next time is set before the call, as at may no longer be valid after it. It counts
        // from now, not from the old due time, so missed intervals are not made up: an interval of
        // 10, due at 100 and reached at 135, is called once and next due at 145.
        at->due = now + static_cast<int64_t>(at->interval);
        t.handler->onTimer();
    }
}

// Drops the references to the handlers, which runs plug-in code when one of them is the last, so
// the module must still be loaded.
void RunLoop::clear() {
    fds_.clear();
    timers_.clear();
}

// The run loop is made first because the context and the frame share it. The lists of a process
// call have no room yet; prepare replaces them with lists of the right size, and until then
// changes added to them are dropped.
Plugin::Plugin()
    : runLoop_(Ref<RunLoop>::adopt(new RunLoop(log_))),
      inputChanges_(std::make_unique<ParameterChanges>(0, 0)),
      outputChanges_(std::make_unique<ParameterChanges>(0, 0)),
      inputEvents_(std::make_unique<EventList>(0)),
      outputEvents_(std::make_unique<EventList>(0)) {
    host_ =
        Ref<FUnknown>::adopt(static_cast<IHostApplication*>(new HostContext(log_, runLoop_.get())));
    // The cast names the interface whose FUnknown is stored, since the handler has one for each of
    // its two. Later casts from handler_ back to IComponentHandler depend on this same choice.
    handler_ = Ref<FUnknown>::adopt(static_cast<IComponentHandler*>(
        new ComponentHandler(log_, edits_, [this](int32_t flags) { restart(flags); })));
    frame_ = Ref<FUnknown>::adopt(static_cast<IPlugFrame*>(new PlugFrame(log_, runLoop_.get())));
}

std::unique_ptr<Plugin> Plugin::load(const std::string& path, std::string* error,
                                     LoadFailure* failure) {
    auto module = Module::load(path, error, failure);
    if (!module) return nullptr;
    const ClassInfo* effect = module->firstOf(kAudioEffectClass);
    if (!effect) {
        if (failure) *failure = LoadFailure::noEffect;
        if (error) *error = path + ": the factory has no audio effect class";
        return nullptr;
    }
    // A copy, because effect points into the module's own list and the module is given away on the
    // next line.
    const ClassInfo info = *effect;
    return create(std::move(module), info, error, failure);
}

// When instantiate fails, the unfinished Plugin is destroyed here, and its destructor undoes the
// steps that were reached. The message is put together before that, as it needs the module's path.
std::unique_ptr<Plugin> Plugin::create(std::shared_ptr<Module> module, const ClassInfo& info,
                                       std::string* error, LoadFailure* failure) {
    LoadFailure ignored;
    LoadFailure& why = failure ? *failure : ignored;
    why = LoadFailure::none;
    std::unique_ptr<Plugin> plugin(new Plugin());
    plugin->module_ = std::move(module);
    plugin->info_ = info;
    std::string reason;
    if (!plugin->instantiate(&reason, &why)) {
        if (error) *error = plugin->module_->path() + ": " + reason;
        return nullptr;
    }
    return plugin;
}

// Both pointers must be valid, unlike those of load and create; create passes its own locals when
// its caller gave none. The steps build on each other: component, processor, controller, handler,
// connection, and last the state.
bool Plugin::instantiate(std::string* error, LoadFailure* failure) {
    auto fail = [&](LoadFailure kind, const char* reason) {
        *failure = kind;
        *error = reason;
        return false;
    };
    IPluginFactory* factory = module_->factory();
    void* made = nullptr;
    if (factory->createInstance(info_.cid.bytes, IComponent::iid.bytes, &made) != kResultOk ||
        !made)
        return fail(LoadFailure::noEffect, "the factory made no component of the effect class");
    component_ = Ref<IComponent>::adopt(static_cast<IComponent*>(made));
    if (component_->initialize(host_.get()) != kResultOk)
        return fail(LoadFailure::refused, "the component's initialize failed");
    // Noted only after success, so that the destructor calls terminate just on a component whose
    // initialize went through.
    componentInitialized_ = true;
    processor_ = query<IAudioProcessor>(component_.get());
    if (!processor_) return fail(LoadFailure::noEffect, "the component is no audio processor");

    // A component that answers for the controller as well is one object in two roles. It has been
    // initialized already, so controllerInitialized_ stays false and it is terminated once, as the
    // component. Otherwise the factory is asked for the separate class the component names.
    controller_ = query<IEditController>(component_.get());
    single_ = static_cast<bool>(controller_);
    if (!single_) {
        TUID cid{};
        made = nullptr;
        if (component_->getControllerClassId(cid) == kResultOk &&
            factory->createInstance(cid, IEditController::iid.bytes, &made) == kResultOk && made) {
            controller_ = Ref<IEditController>::adopt(static_cast<IEditController*>(made));
            if (controller_->initialize(host_.get()) != kResultOk)
                return fail(LoadFailure::refused, "the controller's initialize failed");
            controllerInitialized_ = true;
        }
    }
    if (!controller_) return fail(LoadFailure::noEffect, "the effect has no controller");
    // handler_ is stored as FUnknown, but was made from an IComponentHandler pointer, which is
    // what allows this static_cast. It has to name the same interface as the constructor does.
    controller_->setComponentHandler(static_cast<IComponentHandler*>(handler_.get()));
    connect();

    // A component without state has nothing to tell its controller.
    std::vector<uint8_t> state;
    if (componentState(&state) && !state.empty()) {
        MemoryStream stream(std::move(state));
        controller_->setComponentState(&stream);
    }
    return true;
}

// Links the two halves directly, each being handed the other, so their messages do not pass
// through the host. It is both or neither: if one half has no connection point, the other's is let
// go. A single object needs no link to itself.
void Plugin::connect() {
    if (single_) return;
    componentPoint_ = query<IConnectionPoint>(component_.get());
    controllerPoint_ = query<IConnectionPoint>(controller_.get());
    if (!componentPoint_ || !controllerPoint_) {
        componentPoint_.reset();
        controllerPoint_.reset();
        return;
    }
    componentPoint_->connect(controllerPoint_.get());
    controllerPoint_->connect(componentPoint_.get());
}

// Also fine when connect made no link, or when called a second time: the points are then empty and
// nothing is called.
void Plugin::disconnect() {
    if (componentPoint_ && controllerPoint_) {
        componentPoint_->disconnect(controllerPoint_.get());
        controllerPoint_->disconnect(componentPoint_.get());
    }
    componentPoint_.reset();
    controllerPoint_.reset();
}

// Takes the plug-in down in reverse: the view before the controller that made it, processing
// before the connection, and the connection before either half is terminated. Each half is
// released after its terminate, the separate controller before the component. The run loop is
// cleared last, to let go of handlers the plug-in left registered; module_ is a member, so its
// code is still loaded at that point.
Plugin::~Plugin() {
    closeEditor();
    stop();
    disconnect();
    if (controller_) controller_->setComponentHandler(nullptr);
    if (controllerInitialized_) controller_->terminate();
    controller_.reset();
    processor_.reset();
    if (componentInitialized_) component_->terminate();
    component_.reset();
    runLoop_->clear();
}

int32_t Plugin::busCount(MediaType type, BusDirection dir) {
    return component_->getBusCount(type, dir);
}

std::optional<BusInfo> Plugin::busInfo(MediaType type, BusDirection dir, int32_t index) {
    BusInfo info{};
    if (component_->getBusInfo(type, dir, index, info) != kResultOk) return std::nullopt;
    return info;
}

// Takes the first audio bus as the main one. Zero when there is none or it cannot be described,
// and a negative count is read as zero.
int32_t Plugin::mainChannels(BusDirection dir) {
    if (busCount(kAudio, dir) < 1) return 0;
    const auto info = busInfo(kAudio, dir, 0);
    return info ? std::max(info->channelCount, 0) : 0;
}

tresult Plugin::setBusArrangements(std::vector<SpeakerArrangement> inputs,
                                   std::vector<SpeakerArrangement> outputs) {
    return processor_->setBusArrangements(inputs.data(), static_cast<int32_t>(inputs.size()),
                                          outputs.data(), static_cast<int32_t>(outputs.size()));
}

tresult Plugin::setupProcessing(double rate, int32_t maxBlock, int32_t mode, int32_t sampleSize) {
    ProcessSetup setup{mode, sampleSize, maxBlock, rate};
    const tresult r = processor_->setupProcessing(setup);
    // Remembered only when accepted: process checks its frames against maxBlock_, and a refused
    // setup must not change that limit.
    if (r == kResultOk) {
        maxBlock_ = maxBlock;
        processMode_ = mode;
    }
    return r;
}

tresult Plugin::setActive(bool on) {
    const tresult r = component_->setActive(on ? 1 : 0);
    // Switching off counts as done even if the plug-in reports a failure, so that stop does not
    // ask again; switching on counts only when it succeeded.
    if (r == kResultOk || !on) active_ = on;
    return r;
}

tresult Plugin::setProcessing(bool on) {
    const tresult r = processor_->setProcessing(on ? 1 : 0);
    // A plug-in that has nothing to do here may answer kNotImplemented; it still processes.
    if (r == kResultOk || r == kNotImplemented || !on) processing_ = on;
    return r;
}

// Arranges and activates the buses, sets up processing, then sizes the lists and buffers that
// process uses without allocating. VST 3 wants the setup made while the component is inactive, so
// call it before start, or after stop. The parameter lists are made anew: changes still waiting in
// the old ones are lost.
bool Plugin::prepare(double rate, int32_t maxBlock, std::string* error, int32_t mode,
                     bool offerStereo) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    // A plug-in that refuses keeps arrangements of its own; the buses then announce them.
    if (offerStereo)
        setBusArrangements(
            std::vector<SpeakerArrangement>(busCount(kAudio, kInput), SpeakerArr::kStereo),
            std::vector<SpeakerArrangement>(busCount(kAudio, kOutput), SpeakerArr::kStereo));
    // Main buses are switched on, and others only if the plug-in marks them as active by default,
    // so an auxiliary input without that mark stays off. A bus that cannot be described is passed
    // over.
    for (BusDirection dir : {kInput, kOutput}) {
        for (MediaType type : {kAudio, kEvent}) {
            for (int32_t i = 0; i < busCount(type, dir); ++i) {
                const auto info = busInfo(type, dir, i);
                const bool main = info && info->busType == kMain;
                if (main || (info && (info->flags & BusInfo::kDefaultActive)))
                    component_->activateBus(type, dir, i, 1);
            }
        }
    }
    if (setupProcessing(rate, maxBlock, mode) != kResultOk)
        return fail("setupProcessing refused " + std::to_string(rate) + " Hz, " +
                    std::to_string(maxBlock) + " frames");

    // Room for every parameter, and a point at every offset of the largest block.
    const int32_t parameters = std::max(parameterCount(), 1);
    // At least one, so that a largest block of zero still leaves room for a change at offset 0,
    // which flush needs.
    const int32_t points = std::max(maxBlock, 1);
    inputChanges_ = std::make_unique<ParameterChanges>(parameters, points);
    outputChanges_ = std::make_unique<ParameterChanges>(parameters, points);
    inputEvents_ = std::make_unique<EventList>(1024);
    outputEvents_ = std::make_unique<EventList>(1024);

    // The buses' buffers, as the plug-in announces them after the arrangement.
    scratch_.clear();
    // The main bus, index 0, gets null pointers here, which process fills with the caller's
    // channels. Further buses have no channels from the caller and point into scratch_: a stereo
    // side bus with blocks of 512 frames gets two buffers of 512 zeros.
    auto buses = [&](BusDirection dir, std::vector<AudioBusBuffers>& list,
                     std::vector<std::vector<float*>>& pointers) {
        const int32_t count = busCount(kAudio, dir);
        list.assign(count, AudioBusBuffers{});
        pointers.assign(count, {});
        for (int32_t i = 0; i < count; ++i) {
            const auto info = busInfo(kAudio, dir, i);
            const int32_t channels = info ? std::max(info->channelCount, 0) : 0;
            pointers[i].assign(channels, nullptr);
            if (i > 0)
                for (auto& p : pointers[i]) {
                    scratch_.emplace_back(static_cast<size_t>(points), 0.0f);
                    // Points at the samples themselves, which stay where they are when scratch_
                    // grows and moves the vectors that own them.
                    p = scratch_.back().data();
                }
        }
    };
    buses(kInput, inputBuses_, inputPointers_);
    buses(kOutput, outputBuses_, outputPointers_);
    // For flush: as many buses as the real lists, but with zero channels and no buffers, so that a
    // call without audio still shows the plug-in its usual number of buses.
    noInputs_.assign(inputBuses_.size(), AudioBusBuffers{});
    noOutputs_.assign(outputBuses_.size(), AudioBusBuffers{});
    for (size_t i = 0; i < inputBuses_.size(); ++i) {
        inputBuses_[i].numChannels = static_cast<int32_t>(inputPointers_[i].size());
        // Stays valid from block to block because process only overwrites the pointers within
        // these arrays and does not resize them.
        inputBuses_[i].channelBuffers32 = inputPointers_[i].data();
    }
    for (size_t i = 0; i < outputBuses_.size(); ++i) {
        outputBuses_[i].numChannels = static_cast<int32_t>(outputPointers_[i].size());
        outputBuses_[i].channelBuffers32 = outputPointers_[i].data();
    }
    return true;
}

// Active first, then processing, as VST 3 orders them. Only a failed activation is an error; the
// answer to setProcessing is left aside, since a plug-in may not implement it.
bool Plugin::start(std::string* error) {
    if (setActive(true) != kResultOk) {
        if (error) *error = "setActive(true) failed";
        return false;
    }
    setProcessing(true);
    return true;
}

// The reverse of start. The flags make it harmless to call when nothing was started, as the
// destructor may do.
void Plugin::stop() {
    if (processing_) setProcessing(false);
    if (active_) setActive(false);
}

// The context is converted once and kept for the calls that follow, until it is set again. Null
// takes it away, and the plug-in then gets no context at all.
void Plugin::setTransport(const VstTimeInfo* time) {
    hasContext_ = time != nullptr;
    if (time) context_ = contextOf(*time);
}

// Needs prepare to have run. inputs and outputs must have a pointer for each channel of the first
// bus in their direction, as mainChannels counts them; a first bus without channels reads none.
tresult Plugin::process(float** inputs, float** outputs, int32_t frames) {
    // The buses' own buffers hold the setup's largest block; a host never hands more.
    if (frames < 0 || frames > maxBlock_) return kInvalidArgument;
    if (!inputBuses_.empty())
        for (size_t c = 0; c < inputPointers_[0].size(); ++c) inputPointers_[0][c] = inputs[c];
    if (!outputBuses_.empty())
        for (size_t c = 0; c < outputPointers_[0].size(); ++c) outputPointers_[0][c] = outputs[c];
    // Reset for each block, since the flags are shared with the plug-in and what it set in the
    // last block says nothing about this one.
    for (auto& bus : inputBuses_) bus.silenceFlags = 0;
    for (auto& bus : outputBuses_) bus.silenceFlags = 0;
    takeEdits();
    return call(frames, inputBuses_, outputBuses_);
}

// Hands over the waiting parameter changes and events without any audio. It does not call
// takeEdits, so the controller's edits still in the queue wait for a later block.
tresult Plugin::flush() { return call(0, noInputs_, noOutputs_); }

// Shared by process and flush. The output lists are emptied before the call, so what the plug-in
// wrote stays readable until the next one. The input lists are emptied after it, whatever the
// result, so that no change or event is sent twice.
tresult Plugin::call(int32_t frames, std::vector<AudioBusBuffers>& inputs,
                     std::vector<AudioBusBuffers>& outputs) {
    outputChanges_->clear();
    outputEvents_->clear();
    ProcessData data{};
    data.processMode = processMode_;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<int32_t>(inputs.size());
    data.numOutputs = static_cast<int32_t>(outputs.size());
    data.inputs = inputs.empty() ? nullptr : inputs.data();
    data.outputs = outputs.empty() ? nullptr : outputs.data();
    data.inputParameterChanges = inputChanges_.get();
    data.outputParameterChanges = outputChanges_.get();
    data.inputEvents = inputEvents_.get();
    data.outputEvents = outputEvents_.get();
    data.processContext = hasContext_ ? &context_ : nullptr;
    const tresult r = processor_->process(data);
    inputChanges_->clear();
    inputEvents_->clear();
    return r;
}

// Reached through the handler when the plug-in calls restartComponent. Flags without
// kParamValuesChanged do nothing here. The values go through the edit queue like the user's own
// edits, and reach the processor when takeEdits next runs.
void Plugin::restart(int32_t flags) {
    // After a program change in the controller: every value it now shows is the processor's too,
    // but the program itself, which would select the program again over them.
    if (!(flags & kParamValuesChanged) || !controller_) return;
    const int32_t count = parameterCount();
    for (int32_t i = 0; i < count; ++i) {
        const auto info = parameterInfo(i);
        if (info && !(info->flags & (ParameterInfo::kIsReadOnly | ParameterInfo::kIsProgramChange)))
            edits_.push(info->id, controller_->getParamNormalized(info->id));
    }
}

int32_t Plugin::parameterCount() { return controller_->getParameterCount(); }

std::optional<ParameterInfo> Plugin::parameterInfo(int32_t index) {
    ParameterInfo info{};
    if (controller_->getParameterInfo(index, info) != kResultOk) return std::nullopt;
    return info;
}

// An id is not an index, so the parameters are asked one by one. -1 when none has the id.
int32_t Plugin::parameterIndex(ParamID id) {
    const int32_t count = parameterCount();
    for (int32_t i = 0; i < count; ++i)
        if (const auto info = parameterInfo(i); info && info->id == id) return i;
    return -1;
}

std::string Plugin::parameterTitle(int32_t index) {
    const auto info = parameterInfo(index);
    return info ? toUtf8(info->title, 128) : std::string();
}

std::string Plugin::parameterUnits(int32_t index) {
    const auto info = parameterInfo(index);
    return info ? toUtf8(info->units, 128) : std::string();
}

std::string Plugin::parameterText(ParamID id, ParamValue value) {
    String128 text{};
    if (controller_->getParamStringByValue(id, value, text) != kResultOk) return "";
    return toUtf8(text, 128);
}

ParamValue Plugin::parameter(ParamID id) { return controller_->getParamNormalized(id); }

// Empties the queue into the changes of the next call, all at offset 0. A second edit of the same
// parameter replaces the first there: 0.2 and then 0.7 arrive as 0.7. The queue is built for one
// reader, so process, setParameter and setProgram must not run at the same time.
void Plugin::takeEdits() {
    ParamID id = 0;
    ParamValue value = 0.0;
    while (edits_.pop(&id, &value)) inputChanges_->add(id, 0, value);
}

// The value is normalized, from 0 to 1. The controller has it at once, the processor with the next
// process or flush. It needs the room prepare makes: before that, only the controller learns of
// the value.
void Plugin::setParameter(ParamID id, ParamValue value) {
    controller_->setParamNormalized(id, value);
    // What the controller did with it comes first, so that the host's value is the last word.
    takeEdits();
    inputChanges_->add(id, 0, value);
}

std::optional<ParamID> Plugin::programParameter() {
    const int32_t count = parameterCount();
    for (int32_t i = 0; i < count; ++i)
        if (const auto info = parameterInfo(i);
            info && (info->flags & ParameterInfo::kIsProgramChange))
            return info->id;
    return std::nullopt;
}

// The first program list decides when the controller has one. Otherwise the steps of the
// program-change parameter do: a stepCount of 127 means 128 programs. Zero when there is neither.
int32_t Plugin::programCount() {
    if (auto units = query<IUnitInfo>(controller_.get())) {
        ProgramListInfo list{};
        if (units->getProgramListCount() > 0 && units->getProgramListInfo(0, list) == kResultOk)
            return list.programCount;
    }
    if (const auto id = programParameter())
        if (const auto info = parameterInfo(parameterIndex(*id))) return info->stepCount + 1;
    return 0;
}

std::vector<std::string> Plugin::programNames() {
    std::vector<std::string> names;
    auto units = query<IUnitInfo>(controller_.get());
    ProgramListInfo list{};
    if (units && units->getProgramListCount() > 0 &&
        units->getProgramListInfo(0, list) == kResultOk) {
        for (int32_t p = 0; p < list.programCount; ++p) {
            String128 name{};
            // A name that cannot be read becomes an empty string instead of being skipped, so that
            // a position in the result remains the program's number.
            names.push_back(units->getProgramName(list.id, p, name) == kResultOk ? toUtf8(name, 128)
                                                                                 : std::string());
        }
        return names;
    }
    // Without a list, the program-change parameter's texts name the programs.
    const auto id = programParameter();
    const int32_t count = programCount();
    for (int32_t p = 0; id && p < count; ++p)
        names.push_back(parameterText(*id, count > 1 ? static_cast<double>(p) / (count - 1) : 0.0));
    return names;
}

// False without a program-change parameter or for a number out of range, and nothing is changed
// then. Otherwise controller and processor both get the program, the processor with its next call.
bool Plugin::setProgram(int32_t program) {
    const auto id = programParameter();
    const int32_t count = programCount();
    if (!id || program < 0 || program >= count) return false;
    // Spreads the programs evenly from 0 to 1: of 5 programs, number 3 becomes 3 / 4 = 0.75. A
    // single program is 0, which also avoids dividing by zero.
    const double value = count > 1 ? static_cast<double>(program) / (count - 1) : 0.0;
    // The edits before come first; those the controller makes of the program come after it, in
    // the next block (after a flush, in the block that follows it).
    takeEdits();
    controller_->setParamNormalized(*id, value);
    inputChanges_->add(*id, 0, value);
    return true;
}

// The inverse of setProgram's scaling, rounded because the controller may return a value slightly
// off: with 5 programs 0.7499 gives 2.9996 and so 3. -1 when there are no programs to speak of.
int32_t Plugin::program() {
    const auto id = programParameter();
    const int32_t count = programCount();
    if (!id || count < 1) return -1;
    return static_cast<int32_t>(std::lround(parameter(*id) * (count - 1)));
}

bool Plugin::componentState(std::vector<uint8_t>* bytes) {
    return stateOf(component_.get(), bytes);
}

// The controller follows the component's state, but only once the component has accepted it, so
// the two do not drift apart over a refused one.
tresult Plugin::setComponentState(const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    const tresult r = component_->setState(&stream);
    if (r == kResultOk && !bytes.empty()) {
        // A second stream, because the component has moved the first one's position by reading
        // from it.
        MemoryStream again(bytes);
        controller_->setComponentState(&again);
    }
    return r;
}

bool Plugin::controllerState(std::vector<uint8_t>* bytes) {
    return stateOf(controller_.get(), bytes);
}

tresult Plugin::setControllerState(const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    return controller_->setState(&stream);
}

std::optional<ViewRect> Plugin::editorSize() {
    ViewRect r{};
    if (!view_ || view_->getSize(&r) != kResultOk) return std::nullopt;
    return r;
}

// An editor already open counts as success, and parent is not looked at then. Any failure releases
// the view, so view_ is set only while an editor is attached.
bool Plugin::openEditor(void* parent, std::string* error) {
    auto fail = [&](const char* reason) {
        if (error) *error = reason;
        view_.reset();
        return false;
    };
    if (view_) return true;
    view_ = Ref<IPlugView>::adopt(controller_->createView(ViewType::kEditor));
    if (!view_) return fail("the controller made no editor view");
    if (view_->isPlatformTypeSupported(RunLoop::kPlatformType) != kResultOk)
        return fail("the view does not embed into this platform's windows");
    // Given before attaching, so that a view that asks for a resize or for the run loop while it
    // attaches finds its frame.
    view_->setFrame(static_cast<IPlugFrame*>(frame_.get()));
    if (view_->attached(parent, RunLoop::kPlatformType) != kResultOk) {
        // The frame is taken back, but removed is not called, as the view was never attached.
        view_->setFrame(nullptr);
        return fail("the view refused to attach");
    }
    return true;
}

// The view leaves its parent window first, and keeps its frame until that is done; only then is it
// released. Does nothing without an open editor.
void Plugin::closeEditor() {
    if (!view_) return;
    view_->removed();
    view_->setFrame(nullptr);
    view_.reset();
}

// Copies a value only if the VST 2 flag says it is valid, and sets the matching VST 3 flag with
// it. The rest stays zero and unmarked, so the plug-in can tell a missing tempo from a real one.
ProcessContext contextOf(const VstTimeInfo& time) {
    ProcessContext c{};
    c.sampleRate = time.sampleRate;
    // VST 2 gives the position as a double, VST 3 wants whole samples: 44099.6 becomes 44100.
    // Rounding keeps a position just below a whole number from slipping back by one sample.
    c.projectTimeSamples = static_cast<TSamples>(std::llround(time.samplePos));
    c.continousTimeSamples = c.projectTimeSamples;
    c.state |= ProcessContext::kContTimeValid;
    if (time.flags & kVstTransportPlaying) c.state |= ProcessContext::kPlaying;
    if (time.flags & kVstTransportCycleActive) c.state |= ProcessContext::kCycleActive;
    if (time.flags & kVstTransportRecording) c.state |= ProcessContext::kRecording;
    if (time.flags & kVstPpqPosValid) {
        c.projectTimeMusic = time.ppqPos;
        c.state |= ProcessContext::kProjectTimeMusicValid;
    }
    if (time.flags & kVstTempoValid) {
        c.tempo = time.tempo;
        c.state |= ProcessContext::kTempoValid;
    }
    if (time.flags & kVstBarsValid) {
        c.barPositionMusic = time.barStartPos;
        c.state |= ProcessContext::kBarPositionValid;
    }
    // Start and end of the cycle share one flag and are valid together. Whether the cycle is
    // switched on is separate and was marked above by kCycleActive.
    if (time.flags & kVstCyclePosValid) {
        c.cycleStartMusic = time.cycleStartPos;
        c.cycleEndMusic = time.cycleEndPos;
        c.state |= ProcessContext::kCycleValid;
    }
    if (time.flags & kVstTimeSigValid) {
        c.timeSigNumerator = time.timeSigNumerator;
        c.timeSigDenominator = time.timeSigDenominator;
        c.state |= ProcessContext::kTimeSigValid;
    }
    if (time.flags & kVstNanosValid) {
        // The cast drops any fraction of a nanosecond.
        c.systemTime = static_cast<int64_t>(time.nanoSeconds);
        c.state |= ProcessContext::kSystemTimeValid;
    }
    return c;
}

}  // namespace vst3host
