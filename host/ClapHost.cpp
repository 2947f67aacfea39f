/*
 * Runs one CLAP plug-in instance from loading through init, activation and processing to destroy,
 * and lists the presets a module offers. A guarded call first checks its thread and the instance's
 * state; a broken rule goes into the log, and rules_ decides whether the plug-in is called all the
 * same. Calls from the plug-in come back through hostExtension and host_, where they are logged
 * and, where needed, set flags or timers that runOnce, process and flush act on later. Events
 * queued in inputs_ go out with the next process or flush, and the plug-in's own events are left
 * in outputs_. discoverPresets stands apart and needs a module but no instance.
 */
#include "ClapHost.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace claphost {

namespace {

// Milliseconds of the steady clock, so a change of the wall clock cannot make timers fire early or
// stall. The value has no meaning of its own: only differences between two readings count.
int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads at most size bytes, so a buffer filled without a terminating zero is still read within its
// bounds. Null gives an empty string.
std::string text(const char* s, size_t size) { return s ? std::string(s, strnlen(s, size)) : ""; }

// Hands an audio-thread call back when it ends.
class AudioCall {
public:
    // The count is not raised here: audioCall(), evaluated as the first argument, has already done
    // it, whether or not it allowed the call. Each audioCall() must therefore be wrapped in
    // exactly one AudioCall.
    AudioCall(bool go, std::atomic<int>& inCall) : go_(go), inCall_(inCall) {}
    // Runs on every return path, refused calls included. A count left above zero would make the
    // next audio call from a different thread look like a second audio thread.
    ~AudioCall() { --inCall_; }
    explicit operator bool() const { return go_; }

private:
    bool go_;
    std::atomic<int>& inCall_;
};

}  // namespace

// Locked because the plug-in may log from its audio thread or a thread of its own while the main
// thread reads.
void CallLog::record(HostCall call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
}

// The copy is made under the lock, so the caller can walk it while other threads go on recording.
std::vector<HostCall> CallLog::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// Keeps the order in which the calls were recorded.
std::vector<HostCall> CallLog::of(HostCall::Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HostCall> out;
    for (const HostCall& c : calls_)
        if (c.kind == kind) out.push_back(c);
    return out;
}

void CallLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

// The constructing thread becomes the main thread for every later check. host_ carries this
// object's address in host_data, so the Plugin must not move while the plug-in lives; create()
// keeps it on the heap for that.
Plugin::Plugin() : mainThread_(std::this_thread::get_id()) {
    host_.clap_version = CLAP_VERSION;
    host_.host_data = this;
    host_.name = "Brakvane test host";
    host_.vendor = "Brakvane";
    host_.url = "";
    host_.version = "1.0";
    host_.get_extension = hostExtension;
    // These callbacks are plain C function pointers, so the lambdas capture nothing and find the
    // Plugin through h.
    host_.request_restart = [](const clap_host_t* h) {
        of(h)->restartRequested_ = true;
        of(h)->record(HostCall::requestRestart);
    };
    host_.request_process = [](const clap_host_t* h) { of(h)->record(HostCall::requestProcess); };
    // Only raises a flag: runOnce() makes the on_main_thread call later, outside the plug-in's own
    // call. Several requests before that round end in one call.
    host_.request_callback = [](const clap_host_t* h) {
        of(h)->callbackRequested_ = true;
        of(h)->record(HostCall::requestCallback);
    };
}

// The thread is taken here, in the plug-in's own call, so the entry tells where the request came
// from.
void Plugin::record(HostCall::Kind kind, uint32_t a, uint32_t b, std::string text) {
    log_.record({kind, a, b, std::move(text), currentThread()});
}

// The audio role is tested first. When one thread plays both parts, it is reported as audio from
// its first audio call until deactivate() clears audioThread_. mainCall() compares with
// mainThread_ directly and still accepts it.
Thread Plugin::currentThread() const {
    const std::thread::id self = std::this_thread::get_id();
    if (self == audioThread_.load()) return Thread::audio;
    return self == mainThread_ ? Thread::main : Thread::other;
}

// The host's extensions: each function finds its Plugin through host_data and logs the request.
const void* Plugin::hostExtension(const clap_host_t*, const char* id) {
    if (!id) return nullptr;
    // The tables are static because a plug-in keeps the pointers it is given. They hold no state
    // of an instance, so all Plugins can share them.
    static const clap_host_log_t log = {[](const clap_host_t* h, clap_log_severity severity,
                                           const char* message) {
        of(h)->record(HostCall::log, static_cast<uint32_t>(severity), 0, message ? message : "");
    }};
    static const clap_host_thread_check_t threadCheck = {
        [](const clap_host_t* h) { return std::this_thread::get_id() == of(h)->mainThread_; },
        [](const clap_host_t* h) {
            return std::this_thread::get_id() == of(h)->audioThread_.load();
        }};
    static const clap_host_params_t params = {
        [](const clap_host_t* h, clap_param_rescan_flags flags) {
            of(h)->record(HostCall::paramsRescan, flags);
        },
        [](const clap_host_t* h, clap_id id, clap_param_clear_flags flags) {
            of(h)->record(HostCall::paramsClear, id, flags);
        },
        [](const clap_host_t* h) {
            // Cleared by whichever comes first: the next process(), which carries the changes
            // anyway, or a flush(), which runOnce() makes itself while the plug-in is inactive.
            of(h)->flushRequested_ = true;
            of(h)->record(HostCall::requestFlush);
        }};
    static const clap_host_state_t state = {
        [](const clap_host_t* h) { of(h)->record(HostCall::markDirty); }};
    static const clap_host_latency_t latency = {
        [](const clap_host_t* h) { of(h)->record(HostCall::latencyChanged); }};
    static const clap_host_tail_t tail = {
        [](const clap_host_t* h) { of(h)->record(HostCall::tailChanged); }};
    static const clap_host_note_ports_t notePorts = {
        [](const clap_host_t*) -> uint32_t {
            return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        },
        [](const clap_host_t* h, uint32_t flags) {
            of(h)->record(HostCall::notePortsRescan, flags);
        }};
    static const clap_host_audio_ports_t audioPorts = {
        [](const clap_host_t*, uint32_t) { return true; },
        [](const clap_host_t* h, uint32_t flags) {
            of(h)->record(HostCall::audioPortsRescan, flags);
        }};
    static const clap_host_note_name_t noteName = {
        [](const clap_host_t* h) { of(h)->record(HostCall::noteNamesChanged); }};
    // The parent window is the caller's: a new size is granted, and the caller resizes.
    static const clap_host_gui_t gui = {
        [](const clap_host_t* h) { of(h)->record(HostCall::resizeHintsChanged); },
        [](const clap_host_t* h, uint32_t width, uint32_t height) {
            of(h)->record(HostCall::requestResize, width, height);
            return true;
        },
        [](const clap_host_t* h) {
            // Answers that the request is not granted; the log entry is the only effect. The same
            // holds for hide below.
            of(h)->record(HostCall::requestShow);
            return false;
        },
        [](const clap_host_t* h) {
            of(h)->record(HostCall::requestHide);
            return false;
        },
        [](const clap_host_t* h, bool wasDestroyed) {
            of(h)->record(HostCall::guiClosed, wasDestroyed ? 1 : 0);
            // The destroy that must follow is left to runOnce(), since calling it here would enter
            // the plug-in's gui from within its own call. A window that was merely closed is
            // logged and nothing more.
            if (wasDestroyed) of(h)->guiGone_ = true;
        }};
    static const clap_host_timer_support_t timers = {
        [](const clap_host_t* h, uint32_t period, clap_id* id) {
            Plugin& p = *of(h);
            // The number is used up and logged even when id is null and no timer is made, so no
            // two requests share one.
            const clap_id made = p.nextTimer_++;
            p.record(HostCall::registerTimer, period, made);
            if (!id) return false;
            // Periods below 10 ms run at 10 ms, as a host's loop may lengthen them.
            const uint32_t every = std::max<uint32_t>(period, 10);
            // The first tick comes a full period from now: a period of 3 asked for at 1000 is kept
            // as 10 and due at 1010, while a period of 16 is due at 1016.
            p.timers_.push_back({made, every, nowMilliseconds() + every});
            *id = made;
            return true;
        },
        [](const clap_host_t* h, clap_id id) {
            Plugin& p = *of(h);
            p.record(HostCall::unregisterTimer, id);
            // The size before and after tells whether the id was registered; an unknown id changes
            // nothing and returns false.
            const size_t before = p.timers_.size();
            p.timers_.erase(std::remove_if(p.timers_.begin(), p.timers_.end(),
                                           [&](const Timer& t) { return t.id == id; }),
                            p.timers_.end());
            return p.timers_.size() < before;
        }};
    static const clap_host_preset_load_t presetLoad = {
        [](const clap_host_t* h, uint32_t kind, const char*, const char* key, int32_t error,
           const char* message) {
            // The signed error is kept in an unsigned field, so -1 is logged as 4294967295 and has
            // to be cast back. The text is "key: message", with an empty part for a null.
            of(h)->record(HostCall::presetError, kind, static_cast<uint32_t>(error),
                          std::string(key ? key : "") + ": " + (message ? message : ""));
        },
        [](const clap_host_t* h, uint32_t kind, const char*, const char* key) {
            of(h)->record(HostCall::presetLoaded, kind, 0, key ? key : "");
        }};

    // Built anew on each request, because the descriptor entry comes from a call that can give
    // null. Both preset-load ids lead to the same table.
    const struct {
        const char* id;
        const void* extension;
    } offered[] = {
        {CLAP_EXT_LOG, &log},
        {CLAP_EXT_THREAD_CHECK, &threadCheck},
        {CLAP_EXT_PARAMS, &params},
        {CLAP_EXT_STATE, &state},
        {CLAP_EXT_LATENCY, &latency},
        {CLAP_EXT_TAIL, &tail},
        {CLAP_EXT_NOTE_PORTS, &notePorts},
        {CLAP_EXT_AUDIO_PORTS, &audioPorts},
        {CLAP_EXT_NOTE_NAME, &noteName},
        {CLAP_EXT_GUI, &gui},
        {CLAP_EXT_TIMER_SUPPORT, &timers},
        {CLAP_EXT_POSIX_FD_SUPPORT, descriptorSupport()},
        {CLAP_EXT_PRESET_LOAD, &presetLoad},
        {CLAP_EXT_PRESET_LOAD_COMPAT, &presetLoad},
    };
    for (const auto& o : offered)
        if (std::strcmp(id, o.id) == 0) return o.extension;  // null: not on this platform
    return nullptr;
}

// Two steps that fail separately: the module's failure is reported by Module::load, the instance's
// by create(). An empty id is passed on as it is, for the module to resolve.
std::unique_ptr<Plugin> Plugin::load(const std::string& path, std::string* error,
                                     LoadFailure* failure, const std::string& id) {
    auto module = Module::load(path, error, failure, id);
    if (!module) return nullptr;
    return create(std::move(module), id, error, failure);
}

// The module must not be null. The instance holds a share of it, so several instances can use one
// module and it stays for as long as any of them lives.
std::unique_ptr<Plugin> Plugin::create(std::shared_ptr<Module> module, const std::string& id,
                                       std::string* error, LoadFailure* failure) {
    LoadFailure ignored;
    // Gives instantiate() a place to write even when the caller passed none, and clears a failure
    // left from an earlier try.
    LoadFailure& why = failure ? *failure : ignored;
    why = LoadFailure::none;
    std::unique_ptr<Plugin> plugin(new Plugin());
    // Set before instantiate(), which looks up the descriptor and the factory in it.
    plugin->module_ = std::move(module);
    std::string reason;
    if (!plugin->instantiate(id, &reason, &why)) {
        if (error) *error = plugin->module_->path() + ": " + reason;
        // Dropping the unique_ptr runs the destructor, which destroys an instance whose init
        // failed and does nothing when the factory made none.
        return nullptr;
    }
    return plugin;
}

// Both pointers must be valid here; create() sees to that. The order is the interface's: find the
// descriptor, create, then init.
bool Plugin::instantiate(const std::string& id, std::string* error, LoadFailure* failure) {
    auto fail = [&](LoadFailure kind, const std::string& reason) {
        *failure = kind;
        *error = reason;
        return false;
    };
    const Descriptor* d = module_->find(id);
    if (!d)
        return fail(LoadFailure::noPlugin, id.empty() ? "no plug-in" : "no plug-in of id " + id);
    descriptor_ = *d;
    const clap_plugin_factory_t* factory = module_->pluginFactory();
    // host_ must be complete by now, since the plug-in keeps its address and may ask for
    // extensions as soon as init runs.
    plugin_ = factory->create_plugin(factory, &host_, descriptor_.id.c_str());
    if (!plugin_) return fail(LoadFailure::refused, "the factory made no " + descriptor_.id);
    // plugin_ stays set when this fails, so that the destructor still calls destroy on it.
    if (!plugin_->init(plugin_))
        return fail(LoadFailure::refused, descriptor_.id + ": init failed");
    initialised_ = true;
    return true;
}

// Takes the steps of a life in reverse: editor, processing, activation, instance. module_ is a
// member and so is released only after this body, when the plug-in's code is no longer needed for
// destroy.
Plugin::~Plugin() {
    if (!plugin_) return;
    closeEditor();
    // The instance goes whatever the rules say: every step still runs, in order.
    rules_ = Rules::letThrough;
    if (processing_) stopProcessing();
    if (active_) deactivate();
    plugin_->destroy(plugin_);
}

// Asks the plug-in each time and caches nothing. The older id is tried only when the current one
// gives null and the caller named one.
const void* Plugin::extension(const char* id, const char* compatId) const {
    const void* found = plugin_->get_extension(plugin_, id);
    if (!found && compatId) found = plugin_->get_extension(plugin_, compatId);
    return found;
}

// Logs the rule in either mode and returns whether to go on regardless. Callers write "broken &&
// !broke(...)" and return, so under Rules::letThrough the plug-in receives the bad call.
bool Plugin::broke(const char* call, const std::string& rule) const {
    log_.record({HostCall::ruleBroken, 0, 0, std::string(call) + ": " + rule, currentThread()});
    return rules_ == Rules::letThrough;
}

// Logs only on the wrong thread, since broke() is not reached otherwise.
bool Plugin::mainCall(const char* call) const {
    return std::this_thread::get_id() == mainThread_ || broke(call, "not on the main thread");
}

// Raises the count before it decides, so the caller must hand the result to an AudioCall even when
// it is false.
bool Plugin::audioCall(const char* call) {
    const std::thread::id self = std::this_thread::get_id();
    // Another thread inside an audio-thread call makes two audio threads at once.
    const bool alone = inAudioCall_++ == 0 || audioThread_.load() == self;
    // Set before the plug-in is entered, so that is_audio_thread answers true from within the
    // call.
    audioThread_ = self;
    return alone || broke(call, "another thread is in an audio-thread call");
}

// Each bound is checked here first and then left to the plug-in, which may refuse too. The members
// change only after it accepts, so a refusal leaves the former rate and bounds in place.
bool Plugin::activate(double rate, uint32_t minFrames, uint32_t maxFrames, std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (!mainCall("activate")) return fail("activate: not on the main thread");
    if (active_ && !broke("activate", "already active")) return fail("already active");
    if ((minFrames < 1 || minFrames > maxFrames || maxFrames > INT32_MAX) &&
        !broke("activate", "frame bounds " + std::to_string(minFrames) + " to " +
                               std::to_string(maxFrames) + " outside 1 <= min <= max <= INT32_MAX"))
        return fail("frame bounds outside the interface's");
    // Written as a negated "good" test so that NaN is caught as well: every comparison with NaN is
    // false.
    if (!(rate > 0.0 && std::isfinite(rate)) &&
        !broke("activate", "a sample rate of " + std::to_string(rate)))
        return fail("a sample rate that is no positive number");
    if (!plugin_->activate(plugin_, rate, minFrames, maxFrames))
        return fail("activate refused " + std::to_string(rate) + " Hz, " +
                    std::to_string(minFrames) + " to " + std::to_string(maxFrames) + " frames");
    active_ = true;
    rate_ = rate;
    minFrames_ = minFrames;
    maxFrames_ = maxFrames;
    steadyTime_ = 0;
    // Comes after maxFrames_ is set, because the buffers of the further ports are sized by it.
    preparePorts();
    return true;
}

void Plugin::deactivate() {
    if (!mainCall("deactivate")) return;
    if (!active_ && !broke("deactivate", "not active")) return;
    if (processing_ && !broke("deactivate", "still processing")) return;
    plugin_->deactivate(plugin_);
    active_ = false;
    // Frees the audio role, so the next activation may process on another thread and calls from
    // the main thread are logged as main again.
    audioThread_ = std::thread::id();
}

bool Plugin::startProcessing() {
    // Declared first and kept to the end of the method, so the count covers the plug-in's whole
    // call and not just the check.
    AudioCall call(audioCall("start_processing"), inAudioCall_);
    if (!call) return false;
    if (!active_ && !broke("start_processing", "not active")) return false;
    if (processing_ && !broke("start_processing", "already processing")) return false;
    if (!plugin_->start_processing(plugin_)) return false;
    // Set only after the plug-in agreed; a refused start leaves process() closed.
    processing_ = true;
    return true;
}

void Plugin::stopProcessing() {
    AudioCall call(audioCall("stop_processing"), inAudioCall_);
    if (!call) return;
    if (!processing_ && !broke("stop_processing", "not processing")) return;
    plugin_->stop_processing(plugin_);
    processing_ = false;
}

void Plugin::reset() {
    AudioCall call(audioCall("reset"), inAudioCall_);
    if (!call) return;
    if (!active_ && !broke("reset", "not active")) return;
    plugin_->reset(plugin_);
    // A negative time is left alone here and in process(), because CLAP reads -1 as no steady time
    // being available.
    if (steadyTime_ > 0) steadyTime_ = 0;
}

// Activates for blocks of 1 to maxFrames and starts processing, both on the calling thread, which
// thereby takes the audio role too.
bool Plugin::start(double rate, uint32_t maxFrames, std::string* error) {
    if (!activate(rate, 1, maxFrames, error)) return false;
    if (startProcessing()) return true;
    if (error) *error = "start_processing failed";
    // Undoes the activation, so a failed start() leaves the plug-in inactive and start() can be
    // tried again.
    deactivate();
    return false;
}

// Processing has to end before deactivation. Each step is skipped when it does not apply, so a
// second stop() does nothing.
void Plugin::stop() {
    if (processing_) stopProcessing();
    if (active_) deactivate();
}

// Empty both without the extension and without ports. A port whose get fails is left out, so later
// ports move up and positions here can differ from the plug-in's own indices.
std::vector<clap_audio_port_info_t> Plugin::audioPorts(bool input) const {
    std::vector<clap_audio_port_info_t> ports;
    const auto* ext =
        static_cast<const clap_plugin_audio_ports_t*>(extension(CLAP_EXT_AUDIO_PORTS));
    if (!ext) return ports;
    const uint32_t count = ext->count(plugin_, input);
    for (uint32_t i = 0; i < count; ++i) {
        clap_audio_port_info_t info{};
        if (ext->get(plugin_, i, input, &info)) ports.push_back(info);
    }
    return ports;
}

std::vector<clap_note_port_info_t> Plugin::notePorts(bool input) const {
    std::vector<clap_note_port_info_t> ports;
    const auto* ext = static_cast<const clap_plugin_note_ports_t*>(extension(CLAP_EXT_NOTE_PORTS));
    if (!ext) return ports;
    const uint32_t count = ext->count(plugin_, input);
    for (uint32_t i = 0; i < count; ++i) {
        clap_note_port_info_t info{};
        if (ext->get(plugin_, i, input, &info)) ports.push_back(info);
    }
    return ports;
}

// While active the answer comes from the buffers made at activation, without a call into the
// plug-in. It is the number of channel pointers process() reads from the caller for that side.
uint32_t Plugin::mainChannels(bool input) const {
    if (active_) {
        const auto& buffers = input ? inputBuffers_ : outputBuffers_;
        return buffers.empty() ? 0 : buffers[0].channel_count;
    }
    const auto ports = audioPorts(input);
    return ports.empty() ? 0 : ports[0].channel_count;
}

void Plugin::preparePorts() {
    scratch_.clear();
    // Between 1 and 65536 samples per channel: a maximum of 512 gives 512, one of 1000000 gives
    // 65536. The cap keeps a huge but legal activation from allocating as much for each further
    // channel.
    const size_t frames = std::max<size_t>(std::min<uint32_t>(maxFrames_, 1u << 16), 1);
    auto ports = [&](bool input, std::vector<clap_audio_buffer_t>& buffers,
                     std::vector<std::vector<float*>>& pointers) {
        const auto infos = audioPorts(input);
        buffers.assign(infos.size(), clap_audio_buffer_t{});
        pointers.assign(infos.size(), {});
        for (size_t i = 0; i < infos.size(); ++i) {
            // Port 0 keeps null pointers here: its samples are the caller's, and process() fills
            // them in for each block.
            pointers[i].assign(infos[i].channel_count, nullptr);
            if (i > 0)
                for (auto& p : pointers[i]) {
                    scratch_.emplace_back(frames, 0.0f);
                    // Later additions to scratch_ may move the sample vectors but not the heap
                    // blocks they own, so the pointers taken here stay good until the next clear.
                    p = scratch_.back().data();
                }
        }
        for (size_t i = 0; i < infos.size(); ++i) {
            buffers[i].channel_count = infos[i].channel_count;
            // The buffer points into pointers[i], so process() may overwrite its elements but must
            // not resize it. Only data32 is set: the plug-in is given 32-bit samples.
            buffers[i].data32 = pointers[i].data();
        }
    };
    ports(true, inputBuffers_, inputPointers_);
    ports(false, outputBuffers_, outputPointers_);
}

// Holds for every later block until it is set again; null makes process() pass no transport at
// all.
void Plugin::setTransport(const VstTimeInfo* time) {
    hasTransport_ = time != nullptr;
    if (time) transport_ = transportOf(*time);
}

void Plugin::setTransport(const clap_event_transport_t* transport) {
    hasTransport_ = transport != nullptr;
    // Copied, so the caller's event need not outlive this call.
    if (transport) transport_ = *transport;
}

// Runs one block. Only port 0 of each side is the caller's; further ports read and write scratch_.
// A refused block returns before the plug-in is called, and its queued events stay in inputs_ for
// the next one.
clap_process_status Plugin::process(float** inputs, float** outputs, uint32_t frames) {
    AudioCall call(audioCall("process"), inAudioCall_);
    if (!call) return CLAP_PROCESS_ERROR;
    if (!processing_ && !broke("process", "not processing")) return CLAP_PROCESS_ERROR;
    if ((frames < minFrames_ || frames > maxFrames_) &&
        !broke("process", std::to_string(frames) + " frames outside the activation's " +
                              std::to_string(minFrames_) + " to " + std::to_string(maxFrames_)))
        return CLAP_PROCESS_ERROR;
    // A host that processes before activating still hands over its buffers.
    if (!active_ && inputBuffers_.empty() && outputBuffers_.empty()) preparePorts();
    // Our own buffers of the other ports hold no more than they were made for, rules or not.
    if (!scratch_.empty() && frames > scratch_[0].size()) {
        // The result of broke() is ignored, as going on would run past the buffers. An activation
        // for 100000 frames makes buffers of 65536, so a block of 70000 is refused when there is a
        // second port. All these buffers have one size, so the first stands for the rest.
        broke("process", "more frames than the buffers of the other ports hold");
        return CLAP_PROCESS_ERROR;
    }
    // inputs must hold at least as many pointers as port 0 has channels; the same goes for outputs
    // below. Without such a port the argument is not read.
    if (!inputPointers_.empty())
        for (size_t c = 0; c < inputPointers_[0].size(); ++c) inputPointers_[0][c] = inputs[c];
    if (!outputPointers_.empty())
        for (size_t c = 0; c < outputPointers_[0].size(); ++c) outputPointers_[0][c] = outputs[c];
    // Cleared before the call and not after it, so the plug-in's events can be read until the next
    // process() or flush().
    outputs_.clear();
    clap_process_t p{};
    p.steady_time = steadyTime_;
    p.frames_count = frames;
    p.transport = hasTransport_ ? &transport_ : nullptr;
    p.audio_inputs = inputBuffers_.empty() ? nullptr : inputBuffers_.data();
    p.audio_outputs = outputBuffers_.empty() ? nullptr : outputBuffers_.data();
    p.audio_inputs_count = static_cast<uint32_t>(inputBuffers_.size());
    p.audio_outputs_count = static_cast<uint32_t>(outputBuffers_.size());
    p.in_events = inputs_.input();
    p.out_events = outputs_.output();
    // The changes the plug-in asked a flush for go with this block.
    flushRequested_ = false;
    const clap_process_status status = plugin_->process(plugin_, &p);
    // Each queued event is delivered once; kept, it would be sent again with the next block.
    inputs_.clear();
    if (steadyTime_ >= 0) steadyTime_ += frames;
    return status;
}

// The extension is looked up before the thread is checked, so a plug-in without parameters gives 0
// and logs no broken rule. The other parameter queries keep this order.
uint32_t Plugin::parameterCount() const {
    const auto* params = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
    if (!params || !mainCall("params.count")) return 0;
    return params->count(plugin_);
}

std::optional<clap_param_info_t> Plugin::parameterInfo(uint32_t index) const {
    const auto* params = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
    clap_param_info_t info{};
    if (!params || !mainCall("params.get_info") || !params->get_info(plugin_, index, &info))
        return std::nullopt;
    return info;
}

// Walks the parameters in index order, since the interface looks up infos by index only. The first
// match wins; an index whose info fails is passed over.
std::optional<uint32_t> Plugin::parameterIndex(clap_id id) const {
    const uint32_t count = parameterCount();
    for (uint32_t i = 0; i < count; ++i)
        if (const auto info = parameterInfo(i); info && info->id == id) return i;
    return std::nullopt;
}

std::optional<double> Plugin::parameter(clap_id id) const {
    const auto* params = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
    double value = 0.0;
    if (!params || !mainCall("params.get_value") || !params->get_value(plugin_, id, &value))
        return std::nullopt;
    return value;
}

std::optional<std::string> Plugin::valueText(clap_id id, double value) const {
    const auto* params = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
    // Zeroed and read back with its size as the bound, so a text that fills it without a
    // terminator is cut at CLAP_NAME_SIZE.
    char buffer[CLAP_NAME_SIZE] = {};
    if (!params || !mainCall("params.value_to_text") ||
        !params->value_to_text(plugin_, id, value, buffer, sizeof buffer))
        return std::nullopt;
    return text(buffer, sizeof buffer);
}

std::optional<double> Plugin::textValue(clap_id id, const std::string& text) const {
    const auto* params = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
    double value = 0.0;
    if (!params || !mainCall("params.text_to_value") ||
        !params->text_to_value(plugin_, id, text.c_str(), &value))
        return std::nullopt;
    return value;
}

// Only queues an event. parameter() can go on giving the old value until the next process() or
// flush() hands it to the plug-in.
bool Plugin::setParameter(clap_id id, double value, uint32_t time) {
    return inputs_.paramValue(id, value, time);
}

// Delivers the queued events without a block of audio. It shares inputs_ and outputs_ with
// process(), so it replaces the output events of the last block.
bool Plugin::flush() {
    const auto* params = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
    if (!params) return false;
    auto call = [&] {
        outputs_.clear();
        flushRequested_ = false;
        params->flush(plugin_, inputs_.input(), outputs_.output());
        inputs_.clear();
        return true;
    };
    // CLAP puts flush on the main thread while inactive and on the audio thread while active,
    // hence the two guards.
    if (!active_) return mainCall("params.flush") && call();
    AudioCall audio(audioCall("params.flush"), inAudioCall_);
    return audio && call();
}

bool Plugin::saveState(std::vector<uint8_t>* bytes, StreamShape shape) {
    const auto* state = static_cast<const clap_plugin_state_t*>(extension(CLAP_EXT_STATE));
    if (!state || !mainCall("state.save")) return false;
    OutputStream stream(shape);
    // On failure bytes is left untouched, so a partly written state never reaches the caller.
    if (!state->save(plugin_, stream.stream())) return false;
    *bytes = stream.bytes();
    return true;
}

bool Plugin::loadState(const std::vector<uint8_t>& bytes, StreamShape shape) {
    const auto* state = static_cast<const clap_plugin_state_t*>(extension(CLAP_EXT_STATE));
    if (!state || !mainCall("state.load")) return false;
    InputStream stream(bytes, shape);
    return state->load(plugin_, stream.stream());
}

std::optional<uint32_t> Plugin::latency() const {
    const auto* ext = static_cast<const clap_plugin_latency_t*>(extension(CLAP_EXT_LATENCY));
    if (!ext || !mainCall("latency.get")) return std::nullopt;
    // CLAP defines the latency for an active plug-in. No value means it could not be asked, which
    // differs from a reported latency of 0.
    if (!active_ && !broke("latency.get", "not active")) return std::nullopt;
    return ext->get(plugin_);
}

// No thread check, because CLAP allows this call from the main and the audio thread.
std::optional<uint32_t> Plugin::tail() const {
    const auto* ext = static_cast<const clap_plugin_tail_t*>(extension(CLAP_EXT_TAIL));
    if (!ext) return std::nullopt;
    return ext->get(plugin_);
}

std::vector<clap_note_name_t> Plugin::noteNames() const {
    std::vector<clap_note_name_t> names;
    const auto* ext = static_cast<const clap_plugin_note_name_t*>(extension(CLAP_EXT_NOTE_NAME));
    if (!ext || !mainCall("note_name")) return names;
    const uint32_t count = ext->count(plugin_);
    for (uint32_t i = 0; i < count; ++i) {
        clap_note_name_t name{};
        if (ext->get(plugin_, i, &name)) names.push_back(name);
    }
    return names;
}

bool Plugin::loadPreset(uint32_t locationKind, const std::string& location,
                        const std::string& key) {
    const auto* ext = static_cast<const clap_plugin_preset_load_t*>(
        extension(CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT));
    if (!ext || !mainCall("preset_load.from_location")) return false;
    // Empty strings go out as null, which is how CLAP marks a preset inside the plug-in, without a
    // path, and a file that needs no key. A Preset found by discoverPresets() can thus be passed
    // as it is.
    return ext->from_location(plugin_, locationKind, location.empty() ? nullptr : location.c_str(),
                              key.empty() ? nullptr : key.c_str());
}

bool Plugin::guiSupported(const char* api, bool floating) const {
    const auto* gui = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    return gui && mainCall("gui.is_api_supported") && gui->is_api_supported(plugin_, api, floating);
}

// Follows CLAP's order for an embedded window: create, set_scale, can_resize, get_size,
// set_parent, show. With an editor already open it returns true and leaves the window argument
// unused.
bool Plugin::openEditor(void* window, std::string* error) {
    auto fail = [&](const char* reason) {
        if (error) *error = reason;
        return false;
    };
    if (guiCreated_) return true;
    const auto* gui = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    if (!gui) return fail("the plug-in has no gui extension");
    if (!mainCall("gui")) return fail("the editor is the main thread's");
    if (!gui->is_api_supported(plugin_, kWindowApi, false))
        return fail("the editor does not embed into this platform's windows");
    if (!gui->create(plugin_, kWindowApi, false)) return fail("gui.create failed");
    // Set straight after create, so closeEditor() below destroys the gui when a later step fails.
    guiCreated_ = true;
    gui->set_scale(plugin_, 1.0);  // we count physical pixels; a refusal changes nothing
    gui->can_resize(plugin_);
    uint32_t width = 0, height = 0;
    clap_window_t parent{};
    parent.api = kWindowApi;
    parent.ptr = window;  // an X11 window's id and an HWND alike: pointer-sized on either system
    // Evaluated from the top and stopped at the first failure: set_parent is not called without a
    // size, nor show without a parent.
    const char* refused = !gui->get_size(plugin_, &width, &height) ? "gui.get_size failed"
                          : !gui->set_parent(plugin_, &parent)     ? "gui.set_parent failed"
                          : !gui->show(plugin_)                    ? "gui.show failed"
                                                                   : nullptr;
    if (!refused) return true;
    closeEditor();
    return fail(refused);
}

// Does nothing without an editor, so the destructor and runOnce() can call it freely. guiCreated_
// is set only after the extension was found, which is why gui is not tested.
void Plugin::closeEditor() {
    if (!guiCreated_) return;
    const auto* gui = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    gui->destroy(plugin_);
    guiCreated_ = false;
}

std::optional<std::pair<uint32_t, uint32_t>> Plugin::editorSize() const {
    const auto* gui = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    uint32_t width = 0, height = 0;
    // guiCreated_ is tested before the thread: without an editor there is no value and no log
    // entry. The editor calls below do the same.
    if (!gui || !guiCreated_ || !mainCall("gui.get_size") ||
        !gui->get_size(plugin_, &width, &height))
        return std::nullopt;
    return std::make_pair(width, height);
}

bool Plugin::editorCanResize() const {
    const auto* gui = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    return gui && guiCreated_ && mainCall("gui.can_resize") && gui->can_resize(plugin_);
}

std::optional<clap_gui_resize_hints_t> Plugin::editorResizeHints() const {
    const auto* gui = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    clap_gui_resize_hints_t hints{};
    if (!gui || !guiCreated_ || !mainCall("gui.get_resize_hints") ||
        !gui->get_resize_hints(plugin_, &hints))
        return std::nullopt;
    return hints;
}

bool Plugin::showEditor() {
    const auto* gui = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    return gui && guiCreated_ && mainCall("gui.show") && gui->show(plugin_);
}

// The gui stays created while hidden, so showEditor() can bring it back without openEditor().
bool Plugin::hideEditor() {
    const auto* gui = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    return gui && guiCreated_ && mainCall("gui.hide") && gui->hide(plugin_);
}

// One round of the main loop: wait, fire due timers, then settle what the plug-in's callbacks
// asked for.
void Plugin::runOnce(int timeoutMilliseconds) {
    if (!mainCall("the main loop")) return;
    int64_t now = nowMilliseconds();
    int64_t longest = std::max(timeoutMilliseconds, 0);
    // Waits no longer than the nearest timer: with a timeout of 50 and a timer due in 20 it waits
    // at most 20. An overdue timer, or a negative timeout, makes it 0.
    for (const Timer& t : timers_) longest = std::min(longest, std::max<int64_t>(t.due - now, 0));
    // The plug-in may unregister descriptors and timers while called: only those still
    // registered are called.
    wait(static_cast<int>(longest));
    const auto* onTimer =
        static_cast<const clap_plugin_timer_support_t*>(extension(CLAP_EXT_TIMER_SUPPORT));
    // Read again, as timers may have come due during the wait.
    now = nowMilliseconds();
    std::vector<clap_id> due;
    for (Timer& t : timers_)
        if (t.due <= now) {
            // Counted from now and not from the old due time, so a late round fires once and drops
            // the missed ticks: a period of 10 due at 1000 and seen at 1035 is next due at 1045.
            t.due = now + t.period;
            // Only the ids are gathered here. on_timer may register or unregister timers, which
            // would break an iteration over timers_ itself.
            due.push_back(t.id);
        }
    for (clap_id id : due) {
        const bool registered =
            std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; });
        if (registered && onTimer) onTimer->on_timer(plugin_, id);
    }
    // A window the plug-in lost is acknowledged with its destroy.
    if (guiGone_.exchange(false)) closeEditor();
    // The flag is cleared before the call, so a request made inside on_main_thread is kept for the
    // next round instead of running without end in this one.
    if (callbackRequested_.exchange(false)) plugin_->on_main_thread(plugin_);
    // While active the request is left for the next process(), which carries the events on the
    // audio thread.
    if (flushRequested_ && !active_) flush();
}

namespace {

// The indexer's and the receiver's side of one provider's discovery.
struct Discovery {
    std::string provider;
    // The copied structs still hold the provider's own pointers, which need not outlive
    // declare_location. Only kind and flags are read from them; the texts come from the lists at
    // the same index.
    std::vector<clap_preset_discovery_location_t> locations;  // their texts in the lists below
    std::vector<std::string> locationNames, locationPaths;
    std::vector<std::string> extensions;  // of the file types declared; "" takes every file
    // Both point to lists shared by all providers of one discoverPresets() call.
    std::vector<Preset>* presets;
    std::vector<std::string>* errors;
    // These three describe what is being read. They are set before each get_metadata, and
    // begin_preset copies them into the preset.
    uint32_t kind = 0;
    std::string location;
    uint32_t locationFlags = 0;
};

Discovery& discovery(const clap_preset_discovery_indexer_t* indexer) {
    return *static_cast<Discovery*>(indexer->indexer_data);
}

Discovery& discovery(const clap_preset_discovery_metadata_receiver_t* receiver) {
    return *static_cast<Discovery*>(receiver->receiver_data);
}

// The preset begun last, which the receiver's setters fill in. Null while the list is empty, and
// the pointer is good only until the next preset is added.
Preset* current(const clap_preset_discovery_metadata_receiver_t* receiver) {
    Discovery& d = discovery(receiver);
    return d.presets->empty() ? nullptr : &d.presets->back();
}

// Follows symbolic links. A path that cannot be examined counts as no file.
bool isFile(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// The files of a file location: itself, or every file under the folder of a declared type.
void filesOf(const std::string& path, const std::vector<std::string>& extensions,
             std::vector<std::string>* files) {
    // A location that names a file directly is taken whatever its extension.
    if (isFile(path)) return files->push_back(path);
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    // The names are read and the folder closed before going deeper, so one directory handle is
    // open at a time however deep the tree is.
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(dir);
    // readdir gives no set order; sorting makes the presets come out alike on every run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string inner = path + "/" + name;
        // Anything that is not a regular file is tried as a folder; if it cannot be opened, the
        // call returns without adding a file.
        if (!isFile(inner)) {
            filesOf(inner, extensions, files);
            continue;
        }
        // The match is case-sensitive and needs a name before the dot. For "preset", "a.preset"
        // has 8 characters, more than 7, and its last 7 are ".preset"; a file called just
        // ".preset" has 7 and does not match. With no type declared, a folder yields nothing.
        for (const std::string& x : extensions)
            if (x.empty() ||
                (name.size() > x.size() + 1 &&
                 name.compare(name.size() - x.size() - 1, x.size() + 1, "." + x) == 0)) {
                files->push_back(inner);
                // Keeps a file that fits several declared types from being listed twice.
                break;
            }
    }
}

}  // namespace

// Runs each provider through create, init, reading and destroy. A provider that fails adds a text
// and the rest go on. Errors are appended, so the caller's earlier entries stay; a module without
// the factory gives an empty list and no error.
std::vector<Preset> discoverPresets(const Module& module, std::vector<std::string>* errors) {
    std::vector<Preset> presets;
    std::vector<std::string> ignored;
    std::vector<std::string>& said = errors ? *errors : ignored;
    const auto* factory = static_cast<const clap_preset_discovery_factory_t*>(
        module.factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    if (!factory)
        factory = static_cast<const clap_preset_discovery_factory_t*>(
            module.factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));
    if (!factory) return presets;

    // One indexer and one receiver serve all providers in turn: their callbacks hold no state, and
    // the loop points their data at a new Discovery each time.
    clap_preset_discovery_indexer_t indexer{};
    indexer.clap_version = CLAP_VERSION;
    indexer.name = "Brakvane test host";
    indexer.vendor = "Brakvane";
    indexer.url = "";
    indexer.version = "1.0";
    indexer.declare_filetype = [](const clap_preset_discovery_indexer_t* i,
                                  const clap_preset_discovery_filetype_t* type) {
        if (!type) return false;
        // A null extension is stored as "", which filesOf() takes as matching every file.
        discovery(i).extensions.push_back(type->file_extension ? type->file_extension : "");
        return true;
    };
    indexer.declare_location = [](const clap_preset_discovery_indexer_t* i,
                                  const clap_preset_discovery_location_t* location) {
        if (!location) return false;
        Discovery& d = discovery(i);
        d.locations.push_back(*location);
        // The three lists grow together, so one index fits them all; a null text is stored as
        // empty to keep them level.
        d.locationNames.push_back(location->name ? location->name : "");
        d.locationPaths.push_back(location->location ? location->location : "");
        return true;
    };
    indexer.declare_soundpack = [](const clap_preset_discovery_indexer_t*,
                                   const clap_preset_discovery_soundpack_t* pack) {
        // A sound pack is accepted but not kept, so a provider that declares one can carry on with
        // its init.
        return pack != nullptr;
    };
    indexer.get_extension = [](const clap_preset_discovery_indexer_t*, const char*) {
        return static_cast<const void*>(nullptr);
    };

    clap_preset_discovery_metadata_receiver_t receiver{};
    receiver.on_error = [](const clap_preset_discovery_metadata_receiver_t* r, int32_t os,
                           const char* message) {
        // The system's error number is added only when it is not zero: "cannot read" with 2
        // becomes "cannot read (2)".
        discovery(r).errors->push_back((message ? message : "") +
                                       (os ? " (" + std::to_string(os) + ")" : std::string()));
    };
    receiver.begin_preset = [](const clap_preset_discovery_metadata_receiver_t* r, const char* name,
                               const char* key) {
        Discovery& d = discovery(r);
        Preset p;
        p.provider = d.provider;
        // Without a name the file's own is used: "/sounds/Lead.preset" gives "Lead.preset". If
        // there is no slash, rfind gives npos, and npos + 1 wraps to 0, which takes the whole
        // text.
        p.name = name ? name : d.location.substr(d.location.rfind('/') + 1);
        p.loadKey = key ? key : "";
        p.locationKind = d.kind;
        p.location = d.location;
        // The location's flags are the default; set_flags replaces them for this preset.
        p.flags = d.locationFlags;
        d.presets->push_back(std::move(p));
        return true;
    };
    receiver.add_plugin_id = [](const clap_preset_discovery_metadata_receiver_t* r,
                                const clap_universal_plugin_id_t* id) {
        if (Preset* p = current(r))
            if (id && id->abi && id->id && std::strcmp(id->abi, "clap") == 0)
                p->pluginIds.push_back(id->id);
    };
    // The callbacks that keep nothing are still filled in, because a provider may call any of them
    // and a null pointer would crash it.
    receiver.set_soundpack_id = [](const clap_preset_discovery_metadata_receiver_t*, const char*) {
    };
    receiver.set_flags = [](const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) {
        if (Preset* p = current(r)) p->flags = flags;
    };
    receiver.add_creator = [](const clap_preset_discovery_metadata_receiver_t* r,
                              const char* creator) {
        if (Preset* p = current(r)) p->creators.push_back(creator ? creator : "");
    };
    receiver.set_description = [](const clap_preset_discovery_metadata_receiver_t* r,
                                  const char* description) {
        if (Preset* p = current(r)) p->description = description ? description : "";
    };
    receiver.set_timestamps = [](const clap_preset_discovery_metadata_receiver_t*, clap_timestamp,
                                 clap_timestamp) {};
    receiver.add_feature = [](const clap_preset_discovery_metadata_receiver_t* r,
                              const char* feature) {
        if (Preset* p = current(r)) p->features.push_back(feature ? feature : "");
    };
    receiver.add_extra_info = [](const clap_preset_discovery_metadata_receiver_t*, const char*,
                                 const char*) {};

    const uint32_t count = factory->count(factory);
    for (uint32_t i = 0; i < count; ++i) {
        const clap_preset_discovery_provider_descriptor_t* desc =
            factory->get_descriptor(factory, i);
        if (!desc || !desc->id) continue;
        // New for each provider, so the file types and locations of one are not applied to the
        // next.
        Discovery d;
        d.provider = desc->id;
        d.presets = &presets;
        d.errors = &said;
        indexer.indexer_data = &d;
        receiver.receiver_data = &d;
        const clap_preset_discovery_provider_t* provider =
            factory->create(factory, &indexer, desc->id);
        if (!provider) {
            said.push_back(d.provider + ": the factory made no provider");
            continue;
        }
        // The provider declares its file types and locations during init, so d is filled only
        // after this call. A failed provider is still destroyed, as it was created.
        if (!provider->init(provider)) {
            said.push_back(d.provider + ": the provider's init failed");
            provider->destroy(provider);
            continue;
        }
        for (size_t l = 0; l < d.locations.size(); ++l) {
            d.kind = d.locations[l].kind;
            d.locationFlags = d.locations[l].flags;
            if (d.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
                // Cleared so that presets inside the plug-in do not inherit the path of the file
                // read before them.
                d.location.clear();
                if (!provider->get_metadata(provider, d.kind, nullptr, &receiver))
                    said.push_back(d.provider + ": no metadata for " + d.locationNames[l]);
                continue;
            }
            std::vector<std::string> files;
            filesOf(d.locationPaths[l], d.extensions, &files);
            for (const std::string& file : files) {
                d.location = file;
                // A false result adds an error but takes nothing back: presets the provider had
                // already begun for this file stay in the list.
                if (!provider->get_metadata(provider, d.kind, file.c_str(), &receiver))
                    said.push_back(d.provider + ": no metadata for " + file);
            }
        }
        // Called while d and the indexer still exist, since the provider may reach them up to its
        // end.
        provider->destroy(provider);
    }
    return presets;
}

}  // namespace claphost
