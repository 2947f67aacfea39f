/*
 * Plays the CLAP host for the tests: it loads the module, creates an instance, hands it events and
 * buffers, and writes down what the plug-in asks of its host. Module runs the entry's init and
 * deinit, and Instance takes the plug-in through init, activate, process and destroy. Requests
 * arrive in Host's callbacks, which only record them; Instance::turn then answers them, so nothing
 * happens between a test's own calls. The module and the host have to outlive the instance,
 * because the plug-in's code and its host pointer belong to them.
 */
#include "ClapTestHost.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

#include "Identity.h"

namespace claptest {

namespace {

// The callbacks are plain C function pointers and can't capture anything, so the object is reached
// through host_data, which Host's constructor sets to its own address.
Host& hostOf(const clap_host_t* host) { return *static_cast<Host*>(host->host_data); }

}  // namespace

// The call is qualified because the list's function has the same name; unqualified, this would
// call itself without end. A full list fails the test instead of quietly dropping the event.
void InputEvents::add(const clap_event_header_t& event) {
    EXPECT_TRUE(EventList::add(event)) << "no room for an event of type " << event.type;
}

void InputEvents::param(uint32_t time, clap_id id, double value) {
    EXPECT_TRUE(paramValue(id, value, time)) << "no room for a value of " << id;
}

// The order of arguments changes on the way: here time comes first and channel before key, while
// the list takes key before channel and time near the end. Channel and key are both int16_t, so
// the compiler wouldn't notice a swap.
void InputEvents::note(uint32_t time, bool on, int16_t channel, int16_t key, double velocity,
                       int16_t port) {
    EXPECT_TRUE(EventList::note(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, key, channel,
                                velocity, time, port))
        << "no room for a note";
}

void InputEvents::midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint16_t port) {
    EXPECT_TRUE(EventList::midi(status, data1, data2, time, port)) << "no room for MIDI";
}

void InputEvents::transport(uint32_t time, const clap_event_transport_t& transport) {
    EXPECT_TRUE(EventList::transport(transport, time)) << "no room for a transport";
}

// Checks the plug-in's output when the list goes out of scope, so it also covers lists that no
// test reads, such as the local ones in process and flush. Only parameter values and gestures are
// accepted. Times may repeat but not go back: 0, 5, 5 passes and 5, 3 fails.
OutputEvents::~OutputEvents() {
    uint32_t last = 0;
    for (size_t i = 0; i < events_.size(); ++i) {
        const clap_event_header_t* e = events_.at(i);
        EXPECT_EQ(e->space_id, CLAP_CORE_EVENT_SPACE_ID);
        EXPECT_GE(e->time, last) << "events in order";
        last = e->time;
        if (e->type == CLAP_EVENT_PARAM_VALUE)
            EXPECT_EQ(e->size, sizeof(clap_event_param_value_t));
        else if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                 e->type == CLAP_EVENT_PARAM_GESTURE_END)
            EXPECT_EQ(e->size, sizeof(clap_event_param_gesture_t));
        else
            ADD_FAILURE() << "an event of type " << e->type;
    }
}

std::vector<OutputEvents::Value> OutputEvents::values() const {
    std::vector<Value> values;
    for (size_t i = 0; i < events_.size(); ++i) {
        const clap_event_header_t* e = events_.at(i);
        // The size is checked before the cast, so a short event is never read past its end. A
        // larger one is let through here; the destructor is what demands the exact size.
        if (e->type != CLAP_EVENT_PARAM_VALUE || e->size < sizeof(clap_event_param_value_t))
            continue;
        const auto* v = reinterpret_cast<const clap_event_param_value_t*>(e);
        values.push_back({e->time, v->param_id, v->value, e->flags});
    }
    return values;
}

// Tells only the order of values and gestures, without times or amounts. A recorded move of
// parameter 3 reads "begin 3", "value 3", "end 3"; a value flagged CLAP_EVENT_DONT_RECORD is left
// out here, though values() still returns it.
std::vector<std::string> OutputEvents::log() const {
    std::vector<std::string> log;
    for (size_t i = 0; i < events_.size(); ++i) {
        const clap_event_header_t* e = events_.at(i);
        if (e->type == CLAP_EVENT_PARAM_VALUE && e->size >= sizeof(clap_event_param_value_t)) {
            const auto* v = reinterpret_cast<const clap_event_param_value_t*>(e);
            if (!(e->flags & CLAP_EVENT_DONT_RECORD))
                log.push_back("value " + std::to_string(v->param_id));
        } else if ((e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                    e->type == CLAP_EVENT_PARAM_GESTURE_END) &&
                   e->size >= sizeof(clap_event_param_gesture_t)) {
            const auto* g = reinterpret_cast<const clap_event_param_gesture_t*>(e);
            log.push_back((e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "begin " : "end ") +
                          std::to_string(g->param_id));
        }
    }
    return log;
}

std::vector<OutputEvents::Value> OutputEvents::of(clap_id id) const {
    std::vector<Value> v;
    for (const Value& x : values())
        if (x.id == id) v.push_back(x);
    return v;
}

// Fills in the C structure that the plug-in sees. Since host_data holds this object's address, the
// object must stay where it is while a plug-in uses it.
Host::Host() {
    host_.clap_version = CLAP_VERSION;
    host_.host_data = this;
    host_.name = "Brakvane CLAP test host";
    host_.vendor = "Velmoran";
    host_.url = "";
    host_.version = "1.0";
    host_.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
        Host& self = hostOf(h);
        // The extension tables are static, so their pointers stay valid after this call returns
        // and are shared by all Host objects. That is why the functions in them find their host
        // from their own argument and not from self.
        static const clap_host_params_t params = {
            [](const clap_host_t* h, clap_param_rescan_flags flags) {
                hostOf(h).calls.push_back("rescan " + std::to_string(flags));
            },
            [](const clap_host_t* h, clap_id id, clap_param_clear_flags) {
                hostOf(h).calls.push_back("clear " + std::to_string(id));
            },
            [](const clap_host_t* h) { hostOf(h).calls.push_back("request_flush"); }};
        static const clap_host_timer_support_t timers = {
            [](const clap_host_t* h, uint32_t period, clap_id* id) {
                Host& self = hostOf(h);
                *id = self.nextTimer_++;
                // No clock runs here. The period is only noted, and turn() calls each timer once
                // whatever its period.
                self.timers.push_back({*id, period});
                self.calls.push_back("timer " + std::to_string(period));
                return true;
            },
            [](const clap_host_t* h, clap_id id) {
                auto& t = hostOf(h).timers;
                const auto it =
                    std::find_if(t.begin(), t.end(), [id](const Timer& x) { return x.id == id; });
                // The expectation reports an unknown id, and the test below it is still needed
                // because EXPECT_NE carries on and erase must not be given end().
                EXPECT_NE(it, t.end()) << "timer " << id << " was not registered";
                if (it == t.end()) return false;
                t.erase(it);
                return true;
            }};
        static const clap_host_posix_fd_support_t descriptors = {
            [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
                Host& self = hostOf(h);
                EXPECT_EQ(flags, CLAP_POSIX_FD_READ);
                self.descriptors.push_back(fd);
                self.calls.push_back("fd");
                return true;
            },
            [](const clap_host_t*, int, clap_posix_fd_flags_t) { return false; },
            [](const clap_host_t* h, int fd) {
                auto& d = hostOf(h).descriptors;
                const auto it = std::find(d.begin(), d.end(), fd);
                EXPECT_NE(it, d.end()) << "fd " << fd << " was not registered";
                if (it == d.end()) return false;
                d.erase(it);
                return true;
            }};
        static const clap_host_preset_load_t presets = {
            [](const clap_host_t* h, uint32_t kind, const char*, const char* key, int32_t,
               const char*) {
                // Null strings are written as "(null)", since building a std::string from a null
                // pointer is undefined.
                hostOf(h).calls.push_back("preset error " + std::to_string(kind) + " " +
                                          (key ? key : "(null)"));
            },
            [](const clap_host_t* h, uint32_t kind, const char* location, const char* key) {
                hostOf(h).calls.push_back("loaded " + std::to_string(kind) + " " +
                                          (location ? location : "(null)") + " " +
                                          (key ? key : "(null)"));
            }};
        // strcmp needs a real string, so a null id is answered first. The offers are read at each
        // query, so a test must set them before the plug-in asks.
        if (!id) return nullptr;
        if (self.offersParams && std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
        if (self.offersTimers && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timers;
        if (self.offersDescriptors && std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
            return &descriptors;
        // With offersPresetLoadDraftOnly set, the current id gets null and only the draft id below
        // gets the table, as from a host that knows just the older name.
        if (self.offersPresetLoad && !self.offersPresetLoadDraftOnly &&
            std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0)
            return &presets;
        if (self.offersPresetLoad && std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0)
            return &presets;
        return nullptr;
    };
    host_.request_restart = [](const clap_host_t* h) {
        hostOf(h).calls.push_back("request_restart");
    };
    host_.request_process = [](const clap_host_t* h) {
        hostOf(h).calls.push_back("request_process");
    };
    host_.request_callback = [](const clap_host_t* h) {
        hostOf(h).calls.push_back("request_callback");
        // Only a flag, so several requests before the next turn() lead to one on_main_thread call,
        // while calls keeps them all.
        hostOf(h).callbackWanted = true;
    };
}

int Host::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Each failure leaves its reason in error_ and returns early. entry_ is set only once init has
// succeeded, so the destructor never calls deinit on an entry that refused.
Module::Module(const std::string& path) : path_(path) {
    if (!library_.open(path, &error_)) return;
    const auto* entry = static_cast<const clap_plugin_entry_t*>(library_.symbol("clap_entry"));
    if (!entry) {
        error_ = path + ": no clap_entry";
        return;
    }
    if (!entry->init(path.c_str())) {
        error_ = path + ": clap_entry.init refused";
        return;
    }
    entry_ = entry;
}

// deinit runs in the destructor's body, before library_ is destroyed along with the other members.
Module::~Module() {
    if (entry_) entry_->deinit();
}

// Uses entry_ directly, so the module must have loaded successfully.
const clap_plugin_factory_t* Module::factory() const {
    return static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

// A plug-in whose init fails is destroyed at once and never reaches plugin_, so the destructor
// won't destroy it again.
Instance::Instance(Module& module, Host& host) : host_(host) {
    if (!module.ok()) return;
    const clap_plugin_t* plugin =
        module.factory()->create_plugin(module.factory(), host.clap(), identity::kClapId);
    if (!plugin) return;
    if (!plugin->init(plugin)) {
        plugin->destroy(plugin);
        return;
    }
    plugin_ = plugin;
}

Instance::~Instance() {
    if (!plugin_) return;
    // CLAP wants a plug-in deactivated before it is destroyed; stop() does nothing if it isn't
    // active.
    stop();
    plugin_->destroy(plugin_);
}

const void* Instance::extension(const char* id) const {
    return plugin_->get_extension(plugin_, id);
}

// Returns false without calling the plug-in if it is already active: a new rate or block size
// needs stop() first. Blocks may be from 1 to maxFrames frames long.
bool Instance::start(double rate, uint32_t maxFrames) {
    if (active_) return false;
    if (!plugin_->activate(plugin_, rate, 1, maxFrames)) return false;
    active_ = true;
    return plugin_->start_processing(plugin_);
}

void Instance::stop() {
    if (!active_) return;
    plugin_->stop_processing(plugin_);
    plugin_->deactivate(plugin_);
    active_ = false;
}

// A null first channel stands for no port at all: the buffer pointer is null and the count 0. The
// second channel isn't looked at, so the two must be given together.
clap_process_status Instance::process(const Block& b) {
    float* in[2] = {const_cast<float*>(b.in[0]), const_cast<float*>(b.in[1])};
    float* out[2] = {b.out[0], b.out[1]};
    clap_audio_buffer_t inputs{}, outputs{};
    inputs.data32 = in;
    inputs.channel_count = 2;
    outputs.data32 = out;
    outputs.channel_count = 2;
    // Stand in where the block brings no events, so the plug-in always gets both lists. The output
    // one is fresh for each call and is still checked when it is destroyed.
    static const InputEvents none;
    OutputEvents ignored;
    clap_process_t p{};
    p.steady_time = -1;
    p.frames_count = b.frames;
    p.transport = b.transport;
    p.audio_inputs = b.in[0] ? &inputs : nullptr;
    p.audio_outputs = b.out[0] ? &outputs : nullptr;
    p.audio_inputs_count = b.in[0] ? 1 : 0;
    p.audio_outputs_count = b.out[0] ? 1 : 0;
    p.in_events = (b.events ? b.events : &none)->list();
    p.out_events = (b.outEvents ? b.outEvents : &ignored)->list();
    return plugin_->process(plugin_, &p);
}

void Instance::flush(const InputEvents* events, OutputEvents* out) {
    static const InputEvents none;
    OutputEvents ignored;
    ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)
        ->flush(plugin_, (events ? events : &none)->list(), (out ? out : &ignored)->list());
}

double Instance::value(clap_id id) const {
    // Returned as it is if the plug-in fails without writing a value, next to the failed
    // expectation.
    double v = -1.0;
    EXPECT_TRUE(ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(plugin_, id, &v)) << id;
    return v;
}

std::string Instance::text(clap_id id, double value) const {
    char t[CLAP_NAME_SIZE] = {};
    EXPECT_TRUE(
        ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)->value_to_text(plugin_, id, value, t, sizeof t))
        << id;
    return t;
}

// Passes the plug-in's answer on without expecting success, so a test can also try texts that
// should be refused.
bool Instance::valueOf(clap_id id, const std::string& text, double* value) const {
    return ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)
        ->text_to_value(plugin_, id, text.c_str(), value);
}

clap_param_info_t Instance::info(clap_id id) const {
    const auto* params = ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    // get_info takes an index and the caller has an id, so the indices are searched until the ids
    // match.
    for (uint32_t i = 0; i < params->count(plugin_); ++i) {
        clap_param_info_t info{};
        if (params->get_info(plugin_, i, &info) && info.id == id) return info;
    }
    ADD_FAILURE() << "no parameter " << id;
    return {};
}

std::vector<uint8_t> Instance::save() const {
    claphost::OutputStream s;
    EXPECT_TRUE(ext<clap_plugin_state_t>(CLAP_EXT_STATE)->save(plugin_, s.stream()));
    return s.bytes();
}

bool Instance::load(const std::vector<uint8_t>& bytes, uint64_t chunk) const {
    const claphost::InputStream s(bytes, {chunk, -1});
    return ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(plugin_, s.stream());
}

// One round of the main thread: a wanted callback, then the timers, then the descriptors that are
// ready to read.
void Instance::turn() {
    if (host_.callbackWanted) {
        // Cleared before the call, so a request made inside on_main_thread survives until the next
        // turn.
        host_.callbackWanted = false;
        plugin_->on_main_thread(plugin_);
    }
    const auto* timers = ext<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    // Goes over a copy, because on_timer may register or unregister a timer and so change the
    // host's vector during the loop. The descriptors below are copied for the same reason.
    for (const Host::Timer& t : std::vector<Host::Timer>(host_.timers))
        timers->on_timer(plugin_, t.id);
    const auto* fds = ext<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
    for (int fd : std::vector<int>(host_.descriptors)) {
        pollfd p{fd, POLLIN, 0};
        // A timeout of 0 only looks and never waits, so a descriptor with nothing to read is
        // passed over.
        if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) fds->on_fd(plugin_, fd, CLAP_POSIX_FD_READ);
    }
}

}  // namespace claptest
