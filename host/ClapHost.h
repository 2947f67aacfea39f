// A small CLAP host: one plug-in instance of a library (ClapModule.h), created with a clap_host
// of ours and driven as a DAW drives it: activation at a rate and frame bounds, processing with
// audio buffers, input events (parameter values at their times, notes, MIDI, the transport),
// output events read back, parameters, states through our streams, audio and note ports, note
// names, latency, the editor in the platform's window (X11 on Linux, Win32 on Windows), presets by
// their load keys. The host's extensions: log, thread-check, params, state, gui, timer-support,
// posix-fd-support (on Linux), latency, tail, note-ports, audio-ports, note-name and preset-load;
// what the plug-in asks of them is logged.
//
// The interface's thread and life-cycle rules are kept by this class itself: the main thread is
// the one that created the instance; the audio thread is whichever thread makes the
// audio-thread calls (start_processing, process, stop_processing, reset, flush while active),
// never two at once. A call that breaks a rule is logged as such and, unless the rules are let
// through (Rules::letThrough, for tests that break them on purpose), not made.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ClapModule.h"
#include "ClapQueues.h"
#include "aeffectx.h"

namespace claphost {

// Which of the host's threads a call came from, as the interface names them.
enum class Thread { main, audio, other };

// What the plug-in asked of the host, and the rules the host's caller broke, in the order they
// came.
struct HostCall {
    enum Kind {
        log,  // a: the severity; text: the message
        requestRestart,
        requestProcess,
        requestCallback,
        paramsRescan,  // a: the flags
        paramsClear,   // a: the parameter, b: the flags
        requestFlush,
        markDirty,
        latencyChanged,
        tailChanged,
        audioPortsRescan,  // a: the flags
        notePortsRescan,   // a: the flags
        noteNamesChanged,
        resizeHintsChanged,
        requestResize,  // a and b: the width and height asked for
        requestShow,
        requestHide,
        guiClosed,        // a: 1 when the window was destroyed
        registerTimer,    // a: the period asked for, b: the timer's id
        unregisterTimer,  // a: the timer's id
        registerFd,       // a: the descriptor, b: the flags
        modifyFd,
        unregisterFd,
        presetLoaded,  // a: the location kind; text: the load key
        presetError,   // a: the location kind, b: the system's error; text: the message
        ruleBroken,    // text: which call, and which rule
    };
    Kind kind;
    uint32_t a = 0, b = 0;
    std::string text;
    Thread thread = Thread::main;
};

// Kept from any thread: a plug-in may call its host from any of them.
class CallLog {
public:
    void record(HostCall call);
    std::vector<HostCall> calls() const;
    // The calls of one kind.
    std::vector<HostCall> of(HostCall::Kind kind) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
};

// One preset that a library's preset-discovery factory told of.
struct Preset {
    std::string provider;  // the provider's id
    std::string name, loadKey;
    uint32_t locationKind = CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN;
    std::string location;  // empty for one inside the library
    uint32_t flags = 0;
    std::vector<std::string> pluginIds;  // the CLAP ids among the preset's plug-in ids
    std::string description;
    std::vector<std::string> creators, features;
};

// Every preset of the library's providers: the plug-in's own locations read by the provider,
// file locations by each file of the types it declared. errors gets what the providers said
// went wrong. Either id of the factory is asked for, the published one first.
std::vector<Preset> discoverPresets(const Module& module,
                                    std::vector<std::string>* errors = nullptr);

class Plugin {
public:
    enum class Rules { keep, letThrough };

    // Loads the library (a .clap, or a folder searched for the id) and creates the plug-in of
    // that id (the first one for an empty id), initialised. Null with a reason in error (and its
    // kind in failure) on failure.
    static std::unique_ptr<Plugin> load(const std::string& path, std::string* error,
                                        LoadFailure* failure = nullptr,
                                        const std::string& id = std::string());
    // Another instance, of a library already loaded.
    static std::unique_ptr<Plugin> create(std::shared_ptr<Module> module, const std::string& id,
                                          std::string* error, LoadFailure* failure = nullptr);
    // Closes the editor, stops processing, deactivates and destroys the instance.
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const Module& module() const { return *module_; }
    std::shared_ptr<Module> sharedModule() const { return module_; }
    const Descriptor& descriptor() const { return descriptor_; }
    // The instance itself and our host structure, for callers that make calls of their own.
    const clap_plugin_t* plugin() const { return plugin_; }
    const clap_host_t* host() const { return &host_; }
    // One of the plug-in's extensions by id (either of two ids), null when it has none.
    const void* extension(const char* id, const char* compatId = nullptr) const;

    // The rules, and the thread the host takes for its main one (the creating thread until told
    // otherwise).
    void setRules(Rules rules) { rules_ = rules; }
    Rules rules() const { return rules_; }
    void setMainThread(std::thread::id id = std::this_thread::get_id()) { mainThread_ = id; }
    Thread currentThread() const;

    // Life cycle. activate takes the rate and the frame bounds for its blocks, and reads the
    // plug-in's audio ports for the buffers; start activates at 1 to maxFrames frames and starts
    // processing, stop undoes both. Each is false when the plug-in refused or a rule forbade it.
    bool activate(double rate, uint32_t minFrames, uint32_t maxFrames,
                  std::string* error = nullptr);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    bool start(double rate, uint32_t maxFrames, std::string* error = nullptr);
    void stop();
    bool active() const { return active_; }
    bool processing() const { return processing_; }
    double sampleRate() const { return rate_; }
    uint32_t minFrames() const { return minFrames_; }
    uint32_t maxFrames() const { return maxFrames_; }

    // Ports, as the plug-in describes them now.
    std::vector<clap_audio_port_info_t> audioPorts(bool input) const;
    std::vector<clap_note_port_info_t> notePorts(bool input) const;
    // The channels of the first audio port of the direction (as activated, while active); 0 when
    // there is none.
    uint32_t mainChannels(bool input) const;

    // One block: the caller's channels as the first port's, each other port's channels silent
    // (inputs) or of our own (outputs); the input events are handed over and cleared after the
    // call, the output events cleared before it. steady_time counts the frames since activation.
    // The transport is the one set last (none when that is null). Allocates nothing.
    clap_process_status process(float** inputs, float** outputs, uint32_t frames);
    EventList& inputEvents() { return inputs_; }
    const EventList& outputEvents() const { return outputs_; }
    void setTransport(const VstTimeInfo* time);
    void setTransport(const clap_event_transport_t* transport);
    // Every process call after this one gives no steady time (-1).
    void withoutSteadyTime() { steadyTime_ = -1; }

    // Parameters. setParameter queues the value for the next block (or flush) at frame time.
    uint32_t parameterCount() const;
    std::optional<clap_param_info_t> parameterInfo(uint32_t index) const;
    std::optional<uint32_t> parameterIndex(clap_id id) const;  // by its id
    std::optional<double> parameter(clap_id id) const;
    std::optional<std::string> valueText(clap_id id, double value) const;
    std::optional<double> textValue(clap_id id, const std::string& text) const;
    bool setParameter(clap_id id, double value, uint32_t time = 0);
    // The queued events through params.flush, on the main thread while inactive and as the
    // audio thread while active; false without params or when a rule forbade it.
    bool flush();

    // States through our streams, shaped as asked: save is false when the plug-in refused or has
    // no state extension; load likewise.
    bool saveState(std::vector<uint8_t>* bytes, StreamShape shape = {});
    bool loadState(const std::vector<uint8_t>& bytes, StreamShape shape = {});

    std::optional<uint32_t> latency() const;
    std::optional<uint32_t> tail() const;
    std::vector<clap_note_name_t> noteNames() const;

    // Presets: one that the library's discovery told of, loaded through preset-load.
    bool loadPreset(uint32_t locationKind, const std::string& location, const std::string& key);
    bool loadPreset(const Preset& preset) {
        return loadPreset(preset.locationKind, preset.location, preset.loadKey);
    }

    // The editor, embedded into the native window given (an X11 window's id on Linux, an HWND on
    // Windows), in the interface's order (create, set_scale, can_resize, get_size, set_parent,
    // show). Timers and descriptors it registers run from the caller's loop: runOnce.
    bool guiSupported(const char* api = kWindowApi, bool floating = false) const;
    bool openEditor(void* parent, std::string* error = nullptr);
    void closeEditor();
    bool editorOpen() const { return guiCreated_; }
    std::optional<std::pair<uint32_t, uint32_t>> editorSize() const;
    bool editorCanResize() const;
    std::optional<clap_gui_resize_hints_t> editorResizeHints() const;
    bool showEditor();
    bool hideEditor();

    // The caller's main loop: waits up to timeout for a registered descriptor to be ready (on
    // Windows, for the thread's messages, which it dispatches), calls the plug-in's on_fd for
    // those that are and on_timer for the timers due, then its
    // on_main_thread if it asked for a callback, and its params.flush if it asked for one while
    // inactive; an editor whose window the plug-in says it lost is destroyed. Only on the main
    // thread.
    void runOnce(int timeoutMilliseconds);
    size_t timers() const { return timers_.size(); }
    size_t fds() const { return fds_.size(); }
    bool callbackRequested() const { return callbackRequested_; }
    bool flushRequested() const { return flushRequested_; }
    bool restartRequested() const { return restartRequested_; }

    std::vector<HostCall> calls() const { return log_.calls(); }
    std::vector<HostCall> calls(HostCall::Kind kind) const { return log_.of(kind); }
    void clearCalls() { log_.clear(); }

    // The window system the editor embeds into: CLAP_WINDOW_API_X11 or CLAP_WINDOW_API_WIN32.
    static const char* const kWindowApi;

private:
    Plugin();
    bool instantiate(const std::string& id, std::string* error, LoadFailure* failure);
    // The rule checks: false when the call is not to be made.
    bool mainCall(const char* call) const;
    bool audioCall(const char* call);
    bool broke(const char* call, const std::string& rule) const;
    void endAudioCall();
    void preparePorts();
    // The platform's part of the main loop (ClapHost_posix.cpp, ClapHost_win32.cpp): waits up
    // to the time given for what the plug-in waits on and hands it over.
    void wait(int milliseconds);
    // The host's posix-fd-support, null where the platform has none to offer.
    static const void* descriptorSupport();

    static Plugin* of(const clap_host_t* host) { return static_cast<Plugin*>(host->host_data); }
    static const void* hostExtension(const clap_host_t* host, const char* id);
    void record(HostCall::Kind kind, uint32_t a = 0, uint32_t b = 0, std::string text = {});

    struct Timer {
        clap_id id;
        uint32_t period;
        int64_t due;  // steady clock, in milliseconds
    };
    struct Fd {
        int fd;
        uint32_t flags;
    };

    std::shared_ptr<Module> module_;
    Descriptor descriptor_;
    clap_host_t host_{};
    const clap_plugin_t* plugin_ = nullptr;
    bool initialised_ = false;
    mutable CallLog log_;
    Rules rules_ = Rules::keep;
    std::thread::id mainThread_;
    std::atomic<std::thread::id> audioThread_{};
    std::atomic<int> inAudioCall_{0};

    bool active_ = false, processing_ = false;
    double rate_ = 0.0;
    uint32_t minFrames_ = 0, maxFrames_ = 0;
    int64_t steadyTime_ = 0;

    // The buffers of every audio port, the main ones pointing at the caller's channels.
    std::vector<clap_audio_buffer_t> inputBuffers_, outputBuffers_;
    std::vector<std::vector<float*>> inputPointers_, outputPointers_;
    std::vector<std::vector<float>> scratch_;
    EventList inputs_, outputs_;
    clap_event_transport_t transport_{};
    bool hasTransport_ = false;

    bool guiCreated_ = false;
    std::vector<Timer> timers_;
    std::vector<Fd> fds_;
    clap_id nextTimer_ = 1;
    std::atomic<bool> callbackRequested_{false}, flushRequested_{false}, restartRequested_{false};
    std::atomic<bool> guiGone_{false};  // the plug-in's window was destroyed under it
};

}  // namespace claphost
