// A small VST 3 host: loads a module by its bundle or its file, reads its factory's classes,
// creates an effect's component and controller with a host context of ours, connects them, and
// drives them as a DAW does: bus arrangements, setup, activation, process calls with parameter
// changes, events and the transport, states, parameters, programs and the editor.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Library.h"
#include "Vst3Controller.h"
#include "Vst3Objects.h"
#include "Vst3Processor.h"
#include "Vst3View.h"
#include "aeffectx.h"

namespace vst3host {

// Why a path gave no effect, for callers that tell the cases apart.
enum class LoadFailure { none, notFound, cannotLoad, noEntry, noFactory, noEffect, refused };

// The module file of a bundle (X.vst3/Contents/<architecture>-linux/X.so, or on Windows
// X.vst3/Contents/x86_64-win/X.vst3); a path that is no folder is taken as the module itself.
std::string modulePath(const std::string& path);
// Whether the path names a VST 3 bundle or module by its name: it ends in .vst3.
bool isVst3Path(const std::string& path);

struct ClassInfo {
    vst3::Uid cid{};
    int32_t cardinality = 0;
    std::string category, name;
    // From the factory's second or third version; empty when it has neither.
    uint32_t flags = 0;
    std::string subCategories, vendor, version, sdkVersion;
};

// A module, loaded and entered, and its factory; its classes as the factory describes them. It
// is left (ModuleExit) and unloaded when the last instance made from it goes.
class Module {
public:
    static std::shared_ptr<Module> load(const std::string& path, std::string* error,
                                        LoadFailure* failure = nullptr);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& path() const { return path_; }  // the module file
    vst3::IPluginFactory* factory() const { return factory_.get(); }
    const vst3::PFactoryInfo& factoryInfo() const { return info_; }
    const std::vector<ClassInfo>& classes() const { return classes_; }
    // The first class of the category, or null.
    const ClassInfo* firstOf(const char* category) const;

private:
    Module() = default;

    pluginhost::Library library_;
    std::string path_;
    bool entered_ = false;
    Ref<vst3::IPluginFactory> factory_;
    vst3::PFactoryInfo info_{};
    std::vector<ClassInfo> classes_;
};

// What the plug-in asked of the host, in the order it came.
struct HostCall {
    enum Kind {
        beginEdit,
        performEdit,
        endEdit,
        restartComponent,  // id: the flags
        setDirty,          // id: the state
        requestOpenEditor,
        startGroupEdit,
        finishGroupEdit,
        resizeView,  // id and value: the width and height asked for
        createMessage,
        registerTimer,  // id: the interval
        unregisterTimer,
        registerEventHandler,  // id: the file descriptor
        unregisterEventHandler,
    };
    Kind kind;
    uint32_t id = 0;
    double value = 0.0;
};

// Kept from any thread: the controller calls from the user interface's.
class CallLog {
public:
    void record(HostCall call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }
    std::vector<HostCall> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
};

// The run loop the host offers a view, turned by the caller's own loop with runOnce, on the
// caller's thread only: it waits up to timeout for what the platform's views wait on and hands it
// over, then calls the timers that are due. On Linux that is IRunLoop's file descriptors; on
// Windows the thread's message queue, whose messages (the view's window's, its system timers')
// it dispatches, and it takes no file descriptor.
class RunLoop : public HostObject<Lifetime::shared, vst3::IRunLoop> {
public:
    // The type of native window that this platform's views are attached to.
    static const char* const kPlatformType;

    explicit RunLoop(CallLog& log) : log_(log) {}

    vst3::tresult VST3_CALL registerEventHandler(vst3::IEventHandler* handler,
                                                 vst3::FileDescriptor fd) override;
    vst3::tresult VST3_CALL unregisterEventHandler(vst3::IEventHandler* handler) override;
    vst3::tresult VST3_CALL registerTimer(vst3::ITimerHandler* handler,
                                          vst3::TimerInterval milliseconds) override;
    vst3::tresult VST3_CALL unregisterTimer(vst3::ITimerHandler* handler) override;

    void runOnce(int timeoutMilliseconds);
    size_t handlers() const { return fds_.size() + timers_.size(); }
    void clear();  // drops every handler, as when the view goes

private:
    // Waits up to the time given for the platform's events and hands them over (its own file).
    void dispatch(int milliseconds);

    struct Fd {
        Ref<vst3::IEventHandler> handler;
        int fd;
    };
    struct Timer {
        Ref<vst3::ITimerHandler> handler;
        uint64_t interval;
        int64_t due;  // steady clock, in milliseconds
    };
    CallLog& log_;
    std::vector<Fd> fds_;
    std::vector<Timer> timers_;
};

class Plugin {
public:
    // Loads the module and creates the first effect class's component and its controller,
    // initialised, connected and with the component's state; null with a reason in error (and its
    // kind in failure) on failure.
    static std::unique_ptr<Plugin> load(const std::string& path, std::string* error,
                                        LoadFailure* failure = nullptr);
    // Another instance of a class of a module already loaded.
    static std::unique_ptr<Plugin> create(std::shared_ptr<Module> module, const ClassInfo& info,
                                          std::string* error, LoadFailure* failure = nullptr);
    // Stops processing, deactivates, disconnects and terminates both components, releases them.
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const Module& module() const { return *module_; }
    const ClassInfo& classInfo() const { return info_; }
    vst3::IComponent* component() const { return component_.get(); }
    vst3::IAudioProcessor* processor() const { return processor_.get(); }
    vst3::IEditController* controller() const { return controller_.get(); }

    // Buses
    int32_t busCount(vst3::MediaType type, vst3::BusDirection dir);
    std::optional<vst3::BusInfo> busInfo(vst3::MediaType type, vst3::BusDirection dir,
                                         int32_t index);
    // The channels of the first audio bus of the direction, 0 when there is none.
    int32_t mainChannels(vst3::BusDirection dir);

    // Setup, in a host's order. prepare offers stereo on every audio bus (unless told to keep
    // what was arranged before; the plug-in's own arrangement where it refuses), activates the
    // main buses and those active by default and sets up processing; start activates and starts
    // processing, stop undoes it.
    vst3::tresult setBusArrangements(std::vector<vst3::SpeakerArrangement> inputs,
                                     std::vector<vst3::SpeakerArrangement> outputs);
    vst3::tresult setupProcessing(double rate, int32_t maxBlock, int32_t mode = vst3::kRealtime,
                                  int32_t sampleSize = vst3::kSample32);
    vst3::tresult setActive(bool on);
    vst3::tresult setProcessing(bool on);
    bool prepare(double rate, int32_t maxBlock, std::string* error, int32_t mode = vst3::kRealtime,
                 bool offerStereo = true);
    bool start(std::string* error);
    void stop();
    bool active() const { return active_; }
    int32_t maxBlock() const { return maxBlock_; }

    // One block of at most maxBlock frames: the main buses' channels, in separate buffers as the
    // buses have them (the first mainChannels of each). The controller's edits (performEdit, and
    // every parameter's value after it asks the host to read them again) join the input changes at
    // offset 0; the input changes and events are handed over and cleared after the call, the output
    // ones cleared before it. The context is the transport set last, none when that is null.
    // Allocates nothing.
    vst3::tresult process(float** inputs, float** outputs, int32_t frames);
    // A call of no frames with every bus of no channels, as a host hands changes over between
    // blocks: the input changes (not the controller's edits still queued) and events go with it.
    // Many plug-ins take nothing from it.
    vst3::tresult flush();
    ParameterChanges& inputChanges() { return *inputChanges_; }
    EventList& inputEvents() { return *inputEvents_; }
    // The context of the next block, as the VST 2 host's time information says it (its sample
    // position, musical position, bar, tempo, signature and playing state); null for none.
    void setTransport(const VstTimeInfo* time);

    // Parameters, by the controller's infos.
    int32_t parameterCount();
    std::optional<vst3::ParameterInfo> parameterInfo(int32_t index);
    // The index of the parameter with that id, -1 for none.
    int32_t parameterIndex(vst3::ParamID id);
    std::string parameterTitle(int32_t index);
    std::string parameterText(vst3::ParamID id, vst3::ParamValue value);
    std::string parameterUnits(int32_t index);
    vst3::ParamValue parameter(vst3::ParamID id);
    // The controller shows the value and the next block hands it to the processor at offset 0.
    // On the thread that calls process, as every change of the next block is.
    void setParameter(vst3::ParamID id, vst3::ParamValue value);

    // Programs: the first program list of the controller's units (without one, the steps of the
    // program-change parameter), and that parameter.
    int32_t programCount();
    std::vector<std::string> programNames();
    std::optional<vst3::ParamID> programParameter();
    // Selected through the program-change parameter: the controller shows it, the next call
    // hands it to the processor, and the values the controller then shows follow it in the next
    // block. False without such a parameter, or for a program it does not have.
    bool setProgram(int32_t program);
    int32_t program();  // from that parameter's value; -1 without one

    // States: the component's (handed to the controller's setComponentState as well when set)
    // and the controller's own. get is false when the plug-in refused.
    bool componentState(std::vector<uint8_t>* bytes);
    vst3::tresult setComponentState(const std::vector<uint8_t>& bytes);
    bool controllerState(std::vector<uint8_t>* bytes);
    vst3::tresult setControllerState(const std::vector<uint8_t>& bytes);

    // Editor: the view attached into the native window given (an X11 window's id, an HWND), its
    // frame offering our run loop; the caller's loop turns it with runLoop().runOnce.
    bool openEditor(void* parent, std::string* error);
    void closeEditor();
    vst3::IPlugView* view() const { return view_.get(); }
    std::optional<vst3::ViewRect> editorSize();
    RunLoop& runLoop() { return *runLoop_; }

    // What the plug-in asked of the host.
    std::vector<HostCall> calls() const { return log_.calls(); }

private:
    Plugin();
    bool instantiate(std::string* error, LoadFailure* failure);
    void connect();
    void disconnect();
    vst3::tresult call(int32_t frames, std::vector<vst3::AudioBusBuffers>& inputs,
                       std::vector<vst3::AudioBusBuffers>& outputs);
    // What the controller's restartComponent asks of the host.
    void restart(int32_t flags);
    // The controller's edits so far into the next block's changes.
    void takeEdits();

    std::shared_ptr<Module> module_;
    ClassInfo info_;
    CallLog log_;
    EditQueue edits_;
    Ref<RunLoop> runLoop_;
    Ref<vst3::FUnknown> host_;
    Ref<vst3::FUnknown> handler_;
    Ref<vst3::FUnknown> frame_;
    Ref<vst3::IComponent> component_;
    Ref<vst3::IAudioProcessor> processor_;
    Ref<vst3::IEditController> controller_;
    Ref<vst3::IConnectionPoint> componentPoint_, controllerPoint_;
    Ref<vst3::IPlugView> view_;
    bool single_ = false;  // the controller is the component itself
    bool componentInitialized_ = false, controllerInitialized_ = false;
    bool active_ = false, processing_ = false;
    int32_t maxBlock_ = 0;
    int32_t processMode_ = vst3::kRealtime;

    // The buffers of every audio bus, the main ones pointing at the caller's channels.
    std::vector<vst3::AudioBusBuffers> inputBuses_, outputBuses_;
    std::vector<std::vector<float*>> inputPointers_, outputPointers_;
    std::vector<std::vector<float>> scratch_;                  // the aux buses' channels
    std::vector<vst3::AudioBusBuffers> noInputs_, noOutputs_;  // of no channels, for flush
    // Made again for each prepare, with room for what the setup allows.
    std::unique_ptr<ParameterChanges> inputChanges_, outputChanges_;
    std::unique_ptr<EventList> inputEvents_, outputEvents_;
    vst3::ProcessContext context_{};
    bool hasContext_ = false;
};

// The context of a block as the VST 2 transport's time information gives it, field by field.
vst3::ProcessContext contextOf(const VstTimeInfo& time);

}  // namespace vst3host
