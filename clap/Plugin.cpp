/*
 * Carries the effect through CLAP's C interface: static functions find the Plugin behind the
 * host's pointer and forward to its methods. Parameter, note and transport events pass through
 * exchange, which process and flush share and one Run at a time may enter. The main thread leaves
 * edits in a queue and states and programs in slots for exchange to empty; published values and
 * counts of applied edits come back. A second effect makes the texts, so the main thread can ask
 * for them while the first one runs. init has to succeed before activate, and activate before
 * process.
 */
#include "Plugin.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Descriptor.h"
#include "Gui.h"
#include "GuiApi.h"
#include "HeardEffect.h"
#include "Identity.h"
#include "MyVstMain.h"
#include "Params.h"
#include "Presets.h"
#include "StateRecord.h"
#include "Texts.h"

namespace clapplugin {

namespace {

Plugin* self(const clap_plugin_t* plugin) { return static_cast<Plugin*>(plugin->plugin_data); }

// Comparing bits makes a NaN equal to itself, so an unchanged NaN is not sent or set again and
// again. It also tells 0.0 from -0.0.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A run of the heard effect's, while no other is under way: a host that calls process and flush
// at once gets the second refused.
class Run {
public:
    // The exchange returns the flag's former value: false means that this run now holds it, true
    // that another does. It doesn't wait. The acquire pairs with the release below, so a run sees
    // all that the one before it wrote.
    explicit Run(std::atomic<bool>& owned) : owned_(owned) {
        ok_ = !owned_.exchange(true, std::memory_order_acquire);
    }
    ~Run() {
        // A refused run must leave the flag alone, or it would let a third run in beside the one
        // that holds it.
        if (ok_) owned_.store(false, std::memory_order_release);
    }
    explicit operator bool() const { return ok_; }

private:
    std::atomic<bool>& owned_;
    bool ok_;
};

// The whole stream, up to size bytes; a host's stream may give fewer bytes a call.
size_t readAll(const clap_istream_t* stream, uint8_t* bytes, size_t size) {
    size_t got = 0;
    while (got < size) {
        const int64_t n = stream->read(stream, bytes + got, size - got);
        // The end of the stream and an error both stop the loop. The caller gets the count so far
        // and has to judge by it whether the data is whole.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

bool writeAll(const clap_ostream_t* stream, const uint8_t* bytes, size_t size) {
    size_t put = 0;
    while (put < size) {
        const int64_t n = stream->write(stream, bytes + put, size - put);
        // Zero counts as a failure too; going on after it could loop forever on a stream that
        // takes nothing.
        if (n <= 0) return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

template <class Event>
const Event* as(const clap_event_header_t& header) {
    // The size the event itself declares is checked before the cast, so one shorter than its type
    // gives null instead of a read past its end.
    return header.size >= sizeof(Event) ? reinterpret_cast<const Event*>(&header) : nullptr;
}

}  // namespace

// The functions behind the host's tables. Being static, they fit C function pointers, and being
// nested in Plugin, they reach its private members.
struct Plugin::Calls {
    static bool init(const clap_plugin_t* p) { return self(p)->init(); }
    static void destroy(const clap_plugin_t* p) { delete self(p); }
    static bool activate(const clap_plugin_t* p, double rate, uint32_t min, uint32_t max) {
        return self(p)->activate(rate, min, max);
    }
    static void deactivate(const clap_plugin_t* p) { self(p)->deactivate(); }
    static bool startProcessing(const clap_plugin_t* p) {
        // While this is true, edit relies on the next block to empty the queue; while it is false,
        // edit and onMainThread ask the host for a flush.
        self(p)->processing_.store(true);
        return true;
    }
    static void stopProcessing(const clap_plugin_t* p) {
        Plugin* plugin = self(p);
        // Cleared before the queue is looked at: an edit pushed after that look finds processing_
        // false and asks for a flush itself.
        plugin->processing_.store(false);
        // The editor's edits waiting for a block now wait for a flush, which the main thread
        // asks for.
        if (!plugin->edits_.empty()) plugin->host_->request_callback(plugin->host_);
    }
    static void reset(const clap_plugin_t* p) { self(p)->reset(); }
    static clap_process_status process(const clap_plugin_t* p, const clap_process_t* process) {
        return self(p)->process(process);
    }
    static const void* extension(const clap_plugin_t* p, const char* id);
    static void onMainThread(const clap_plugin_t* p) { self(p)->onMainThread(); }

    static uint32_t audioPorts(const clap_plugin_t*, bool) { return 1; }
    static bool audioPort(const clap_plugin_t*, uint32_t index, bool input,
                          clap_audio_port_info_t* info) {
        if (index != 0 || !info) return false;
        std::memset(info, 0, sizeof *info);
        info->id = 0;
        std::strcpy(info->name, input ? "Stereo In" : "Stereo Out");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        info->in_place_pair = 0;  // the core copies the input before the effect writes
        return true;
    }
    static uint32_t notePorts(const clap_plugin_t*, bool input) { return input ? 1 : 0; }
    static bool notePort(const clap_plugin_t*, uint32_t index, bool input,
                         clap_note_port_info_t* info) {
        if (index != 0 || !input || !info) return false;
        std::memset(info, 0, sizeof *info);
        info->id = 0;
        info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;  // what the effect reads
        std::strcpy(info->name, "MIDI In");
        return true;
    }

    static uint32_t paramCount(const clap_plugin_t*) { return params::kCount; }
    static bool paramInfo(const clap_plugin_t* p, uint32_t place, clap_param_info_t* info) {
        // The bound on place also keeps indexAt from giving -1, which would index outside
        // default_.
        if (place >= params::kCount || !info) return false;
        params::info(place, self(p)->default_[params::indexAt(place)], info);
        return true;
    }
    static bool paramValue(const clap_plugin_t* p, clap_id id, double* value) {
        return self(p)->getValue(id, value);
    }
    static bool valueToText(const clap_plugin_t* p, clap_id id, double value, char* text,
                            uint32_t capacity) {
        return self(p)->valueToText(id, value, text, capacity);
    }
    static bool textToValue(const clap_plugin_t* p, clap_id id, const char* text, double* value) {
        return self(p)->textToValue(id, text, value);
    }
    static void flush(const clap_plugin_t* p, const clap_input_events_t* in,
                      const clap_output_events_t* out) {
        self(p)->flush(in, out);
    }

    static bool save(const clap_plugin_t* p, const clap_ostream_t* s) { return self(p)->save(s); }
    static bool load(const clap_plugin_t* p, const clap_istream_t* s) { return self(p)->load(s); }
    static uint32_t latency(const clap_plugin_t*) { return 0; }
    static bool hardRealtime(const clap_plugin_t*) { return false; }
    static bool renderMode(const clap_plugin_t*, clap_plugin_render_mode mode) {
        return mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE;  // the same sound
    }
    static bool presetLoad(const clap_plugin_t* p, uint32_t kind, const char* location,
                           const char* key) {
        return self(p)->loadPreset(kind, location, key);
    }

    static bool guiSupported(const clap_plugin_t*, const char* api, bool floating) {
        return Gui::supports(api, floating);
    }
    static bool guiPreferred(const clap_plugin_t*, const char** api, bool* floating) {
        if (!api || !floating) return false;
        *api = gui_api::kName;
        *floating = false;
        return true;
    }
    static bool guiCreate(const clap_plugin_t* p, const char* api, bool floating) {
        return self(p)->createGui(api, floating);
    }
    static void guiDestroy(const clap_plugin_t* p) { self(p)->destroyGui(); }
    static bool guiScale(const clap_plugin_t*, double) { return false; }  // in pixels as drawn
    static bool guiSize(const clap_plugin_t*, uint32_t* width, uint32_t* height) {
        if (!width || !height) return false;
        *width = identity::kPanelWidth;
        *height = identity::kPanelHeight;
        return true;
    }
    static bool guiCanResize(const clap_plugin_t*) { return false; }
    static bool guiHints(const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
        if (!hints) return false;
        *hints = clap_gui_resize_hints_t{false, false, true, identity::kPanelWidth,
                                         identity::kPanelHeight};
        return true;
    }
    static bool guiAdjust(const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
        // Whatever size the host proposes is replaced by the panel's own, the one size that
        // guiSetSize accepts.
        return guiSize(p, width, height);
    }
    static bool guiSetSize(const clap_plugin_t*, uint32_t width, uint32_t height) {
        return width == identity::kPanelWidth && height == identity::kPanelHeight;
    }
    static bool guiSetParent(const clap_plugin_t* p, const clap_window_t* window) {
        return self(p)->setParent(window);
    }
    static bool guiTransient(const clap_plugin_t*, const clap_window_t*) { return false; }
    static void guiTitle(const clap_plugin_t*, const char*) {}
    // The host shows and hides its own window, and ours with it.
    static bool guiShow(const clap_plugin_t* p) { return self(p)->gui_ != nullptr; }
    static bool guiHide(const clap_plugin_t* p) { return self(p)->gui_ != nullptr; }
    static void onTimer(const clap_plugin_t* p, clap_id timer) { self(p)->onTimer(timer); }
    static void onFd(const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) {
        self(p)->onDescriptor(fd);
    }
};

// The preset-load extension under its draft's id too, which hosts of 2023 ask for.
const void* Plugin::Calls::extension(const clap_plugin_t*, const char* id) {
    // The tables are static because the host keeps the pointers it gets here. They hold functions
    // and no instance data, so every instance can share them.
    static const clap_plugin_audio_ports_t audioPorts = {&Calls::audioPorts, &Calls::audioPort};
    static const clap_plugin_note_ports_t notePorts = {&Calls::notePorts, &Calls::notePort};
    static const clap_plugin_params_t params = {&paramCount,  &paramInfo,   &paramValue,
                                                &valueToText, &textToValue, &Calls::flush};
    static const clap_plugin_state_t state = {&Calls::save, &Calls::load};
    static const clap_plugin_latency_t latency = {&Calls::latency};
    static const clap_plugin_render_t render = {&hardRealtime, &renderMode};
    static const clap_plugin_preset_load_t presets = {&presetLoad};
    static const clap_plugin_gui_t gui = {
        &guiSupported, &guiPreferred, &guiCreate, &guiDestroy, &guiScale,
        &guiSize,      &guiCanResize, &guiHints,  &guiAdjust,  &guiSetSize,
        &guiSetParent, &guiTransient, &guiTitle,  &guiShow,    &guiHide};
    static const clap_plugin_timer_support_t timers = {&onTimer};
    static const clap_plugin_posix_fd_support_t descriptors = {&onFd};
    static const struct {
        const char* id;
        const void* extension;
    } kExtensions[] = {
        {CLAP_EXT_AUDIO_PORTS, &audioPorts},
        {CLAP_EXT_NOTE_PORTS, &notePorts},
        {CLAP_EXT_PARAMS, &params},
        {CLAP_EXT_STATE, &state},
        {CLAP_EXT_LATENCY, &latency},
        {CLAP_EXT_RENDER, &render},
        {CLAP_EXT_GUI, &gui},
        {CLAP_EXT_TIMER_SUPPORT, &timers},
        {CLAP_EXT_POSIX_FD_SUPPORT, &descriptors},
        {CLAP_EXT_PRESET_LOAD, &presets},
        {CLAP_EXT_PRESET_LOAD_COMPAT, &presets},
    };
    if (!id) return nullptr;
    for (const auto& row : kExtensions)
        if (std::strcmp(id, row.id) == 0) return row.extension;
    return nullptr;
}

const clap_plugin_t* Plugin::create(const clap_host_t* host) {
    // A failed allocation becomes null, since no exception may pass through the C interface. The
    // host is given the address of clap_, and destroy later deletes the whole object through
    // plugin_data.
    auto* plugin = new (std::nothrow) Plugin(host);
    return plugin ? &plugin->clap_ : nullptr;
}

// Just fills in the table. The host's extensions are asked for in init, because CLAP forbids calls
// to the host while the plug-in is being created.
Plugin::Plugin(const clap_host_t* host) : host_(host) {
    clap_.desc = &kDescriptor;
    clap_.plugin_data = this;
    clap_.init = &Calls::init;
    clap_.destroy = &Calls::destroy;
    clap_.activate = &Calls::activate;
    clap_.deactivate = &Calls::deactivate;
    clap_.start_processing = &Calls::startProcessing;
    clap_.stop_processing = &Calls::stopProcessing;
    clap_.reset = &Calls::reset;
    clap_.process = &Calls::process;
    clap_.get_extension = &Calls::extension;
    clap_.on_main_thread = &Calls::onMainThread;
}

Plugin::~Plugin() {
    // The editor goes while the rest still stands: closing it can end open gestures through edit,
    // which uses the queue and the host.
    gui_.reset();
    if (core_ && active_) core_->deactivate();
}

bool Plugin::init() {
    // A core already there means that init has succeeded before. A failed init clears both cores
    // below, so it can be tried again.
    if (core_) return false;
    auto extension = [this](const char* id) {
        return host_->get_extension ? host_->get_extension(host_, id) : nullptr;
    };
    hostParams_ = static_cast<const clap_host_params_t*>(extension(CLAP_EXT_PARAMS));
    hostPresets_ = static_cast<const clap_host_preset_load_t*>(extension(CLAP_EXT_PRESET_LOAD));
    if (!hostPresets_)
        hostPresets_ =
            static_cast<const clap_host_preset_load_t*>(extension(CLAP_EXT_PRESET_LOAD_COMPAT));
    timers_ = static_cast<const clap_host_timer_support_t*>(extension(CLAP_EXT_TIMER_SUPPORT));
    descriptors_ =
        static_cast<const clap_host_posix_fd_support_t*>(extension(CLAP_EXT_POSIX_FD_SUPPORT));

    {
        // The scope ends before texts_ is made, so heard covers the creation of core_ alone.
        const adapter::HeardEffect heard;
        core_ = adapter::Core::create(&main_plugin, "Brakvane CLAP plug-in");
    }
    // A second effect for texts alone: the main thread can set its parameters freely without
    // disturbing the one the audio thread may be running.
    texts_ = adapter::Core::create(&main_plugin, "Brakvane CLAP texts");
    // The block size of 1024 holds until activate, which sets up both cores again with the host's
    // rate and largest block.
    if (!core_ || !texts_ || !core_->setup(rate_, 1024) || !texts_->setup(rate_, 1024)) {
        core_.reset();
        texts_.reset();
        return false;
    }
    core_->follow(this);
    // Has to come before the defaults are read: plainOfHeld can go through textsEffect, which
    // copies the held values into the texts effect, and at this point those come from values_.
    publish();
    AEffect* const effect = texts_->effect();
    for (int32_t i = 0; i < kNumParams; ++i)
        if (adapter::isSetting(i)) default_[i] = plainOfHeld(i, effect->getParameter(effect, i));
    return true;
}

bool Plugin::activate(double rate, uint32_t minFrames, uint32_t maxFrames) {
    if (!core_ || active_ || maxFrames == 0 || minFrames > maxFrames) return false;
    if (!core_->setup(rate, maxFrames) || !texts_->setup(rate, maxFrames)) return false;
    rate_ = rate;
    core_->activate();
    position_.reset();
    // Makes the next run send every readout, whether or not it has changed since the last
    // activation.
    readoutsSent_ = false;
    // Stored last, with release: a block that sees true through the acquire in process also sees
    // the setup done above.
    active_.store(true, std::memory_order_release);
    return true;
}

void Plugin::deactivate() {
    if (!active_) return;
    // Cleared first, so that process refuses further blocks before the core is stopped.
    active_.store(false, std::memory_order_release);
    core_->deactivate();
    // The main thread owns the effect again: what the audio thread had no block for is applied.
    takeRequests();
    // Called directly so that a program just applied is announced to the host now, without waiting
    // for the callback that takeRequests asked for. It also requests a flush if edits are still
    // queued and processing has stopped.
    onMainThread();
}

void Plugin::reset() {
    // Takes the same flag as process and flush, since restarting the core in the middle of a run
    // would pull it from under that run.
    const Run run(owned_);
    if (!run || !active_) return;
    core_->deactivate();
    core_->activate();
    position_.reset();
    readoutsSent_ = false;
}

clap_process_status Plugin::process(const clap_process_t* p) {
    if (!p || !active_.load(std::memory_order_acquire)) return CLAP_PROCESS_ERROR;
    const Run run(owned_);
    if (!run) return CLAP_PROCESS_ERROR;
    float* in[2] = {};
    float* out[2] = {};
    // A missing port, one without 32-bit data or one with fewer than two channels leaves both
    // pointers null. The run still goes ahead, so the block's events, edits and requests are not
    // lost with the sound. The output is treated the same way below.
    if (p->audio_inputs_count > 0 && p->audio_inputs && p->audio_inputs[0].data32 &&
        p->audio_inputs[0].channel_count >= 2)
        for (int c = 0; c < 2; ++c) in[c] = p->audio_inputs[0].data32[c];
    clap_audio_buffer_t* const outPort =
        p->audio_outputs_count > 0 && p->audio_outputs && p->audio_outputs[0].data32 &&
                p->audio_outputs[0].channel_count >= 2 && p->audio_outputs[0].data32[0] &&
                p->audio_outputs[0].data32[1]
            ? &p->audio_outputs[0]
            : nullptr;
    if (outPort)
        for (int c = 0; c < 2; ++c) out[c] = outPort->data32[c];
    exchange(p->in_events, p->out_events, in, out, p->frames_count, true, p->transport);
    // The buffer may come with bits set from earlier use; left in place, they would tell the host
    // that a channel holds one constant value.
    if (outPort) outPort->constant_mask = 0;
    return CLAP_PROCESS_CONTINUE;
}

void Plugin::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
    // Asks for a core but not for activation, so parameter changes also get through while the
    // plug-in is inactive.
    if (!core_) return;
    const Run run(owned_);
    if (!run) return;
    float* const none[2] = {nullptr, nullptr};
    // A run of no frames and no buffers. With processing false, the song position is neither
    // followed nor moved on.
    exchange(in, out, none, none, 0, false, nullptr);
}

// The body of both process and flush. Its order decides what wins: a posted state or program goes
// in first, then the panel's edits at frame 0, then the host's events in the order of its list.
// Called only while a Run is held.
void Plugin::exchange(const clap_input_events_t* in, const clap_output_events_t* out,
                      float* const inputs[2], float* const outputs[2], uint32_t frames,
                      bool processing, const clap_event_transport_t* transport) {
    // Borrowed for this run and cleared at its end, as the list belongs to the host's call. While
    // it is null, send drops what it is given.
    out_ = out && out->try_push ? out : nullptr;
    core_->beginRun(inputs, outputs, frames);
    takeRequests();
    if (processing) {
        if (transport)
            position_.follow(*core_, 0, *transport, rate_);
        else
            position_.forget(*core_, 0);
    }
    takeEdits();
    if (in && in->size && in->get) {
        const uint32_t count = in->size(in);
        for (uint32_t i = 0; i < count; ++i)
            if (const clap_event_header_t* event = in->get(in, i)) take(*event, processing);
    }
    core_->endRun();
    if (processing) position_.advance(frames);
    // Publishing has to come before the counts below. heldValue returns edited_ until the counts
    // agree and values_ from then on: with 3 edits sent and 2 applied it gives the edit, and once
    // the third is counted it must find the new value here. The release in fetch_add guarantees
    // that.
    publish();
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (appliedHere_[i] == 0) continue;
        editsApplied_[i].fetch_add(appliedHere_[i], std::memory_order_release);
        appliedHere_[i] = 0;
    }
    // Comes last because the readouts carry the time of the last frame, and CLAP wants a block's
    // output events in order of time.
    sendReadouts(frames);
    out_ = nullptr;
}

// Runs inside exchange, or on the main thread from deactivate once blocks are refused. The state
// goes before the program: load clears programWanted_ before it posts, so a program found after a
// state was asked for later and belongs on top of it.
void Plugin::takeRequests() {
    state_record::State state;
    uint32_t number = 0;
    if (states_.take(&state, &number)) {
        core_->restore(0, state);
        // Published before the state is marked as applied, because heldValue turns to values_ as
        // soon as no state is waiting.
        publish();
        states_.applied(number);
    }
    // Reads and clears the request in one step, so it is carried out once and a newer one stored
    // meanwhile is kept for the next run.
    const int32_t program = programWanted_.exchange(-1);
    if (program >= 0) {
        core_->program(0, program);
        publish();
        programLoaded_.store(program);
        // The host has to be told of a loaded preset on the main thread. The callback leads to
        // onMainThread, which picks up programLoaded_.
        host_->request_callback(host_);
    }
}

void Plugin::takeEdits() {
    Edit e;
    while (edits_.pop(&e)) {
        const auto id = static_cast<clap_id>(e.index);
        if (e.kind == Edit::kValue) {
            core_->parameter(0, e.index, e.value);
            // Counted privately for now. exchange adds the count to editsApplied_ after
            // publishing, when the value can be read back.
            ++appliedHere_[e.index];
            // The plain value was worked out in edit, on the main thread. Finding it here would
            // mean using the texts effect, which that thread may be changing.
            sendValue(0, e.index, e.plain, 0);
            continue;
        }
        clap_event_param_gesture_t g{};
        g.header = {sizeof g, 0, CLAP_CORE_EVENT_SPACE_ID,
                    static_cast<uint16_t>(e.kind == Edit::kBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                 : CLAP_EVENT_PARAM_GESTURE_END),
                    0};
        g.param_id = id;
        send(g.header);
    }
}

void Plugin::take(const clap_event_header_t& event, bool processing) {
    // Event types are numbered separately in each space, so the same number in another space would
    // mean something else.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) return;
    switch (event.type) {
        case CLAP_EVENT_PARAM_VALUE:
            if (const auto* e = as<clap_event_param_value_t>(event)) {
                const int32_t index = params::indexOf(e->param_id);
                // Readouts have ids as well, but the effect computes them, so a value sent for one
                // is ignored.
                if (index >= 0 && adapter::isSetting(index))
                    core_->parameter(event.time, index, params::valueOf(index, e->value));
            }
            break;
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
            if (const auto* e = as<clap_event_note_t>(event); e && e->port_index == 0)
                core_->note(event.time, event.type == CLAP_EVENT_NOTE_ON, e->channel, e->key,
                            e->velocity);
            break;
        case CLAP_EVENT_MIDI:
            if (const auto* e = as<clap_event_midi_t>(event); e && e->port_index == 0)
                core_->midi(event.time, e->data, 3);
            break;
        case CLAP_EVENT_TRANSPORT:
            // A flush has no frames to place a transport change in, so the event counts only
            // within a block.
            if (const auto* e = as<clap_event_transport_t>(event); e && processing)
                position_.follow(*core_, event.time, *e, rate_);
            break;
        default: break;
    }
}

// The relaxed stores give no order of their own. For edits, the order that heldValue depends on
// comes from the release on editsApplied_ that follows in exchange.
void Plugin::publish() {
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!adapter::isOffered(i)) continue;
        const float v = adapter::isReadout(i) ? core_->readout(i) : core_->value(i);
        values_[i].store(v, std::memory_order_relaxed);
    }
}

void Plugin::sendReadouts(uint32_t frames) {
    // A block of 512 frames gives time 511, and a flush of 0 frames gives 0, where a plain
    // subtraction would wrap around.
    const uint32_t last = frames > 0 ? frames - 1 : 0;  // read as the run ended
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!adapter::isReadout(i)) continue;
        const float v = core_->readout(i);
        if (readoutsSent_ && sameBits(v, readoutSent_[i])) continue;
        readoutSent_[i] = v;
        // The flag lets the host show the value without writing it down as automation.
        sendValue(last, i, v, CLAP_EVENT_DONT_RECORD);
    }
    readoutsSent_ = true;
}

// Passes on a value that the effect changed by itself. Indices that are not offered have no id and
// are dropped. plainOf is enough here, as such values lie on a step's own place, and it needs no
// texts.
void Plugin::setOff(uint32_t frame, int32_t index, float value) {
    if (params::indexOf(static_cast<clap_id>(index)) >= 0)
        sendValue(frame, index, params::plainOf(index, value), CLAP_EVENT_DONT_RECORD);
}

void Plugin::send(const clap_event_header_t& event) {
    // Outside a run there is no list to write to, for example when deactivate applies a waiting
    // program.
    if (out_) out_->try_push(out_, &event);
}

void Plugin::sendValue(uint32_t time, int32_t index, double plain, uint32_t flags) {
    clap_event_param_value_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, flags};
    e.param_id = static_cast<clap_id>(index);
    // In CLAP -1 matches anything, so the value stands for the whole parameter and not for one
    // note, port, channel or key.
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = plain;
    send(e.header);
}

void Plugin::onMainThread() {
    // Taking the number and leaving -1 announces each load once, even if the host calls back more
    // often.
    const int32_t program = programLoaded_.exchange(-1);
    if (program >= 0) presetLoaded(program);
    if (!edits_.empty() && !processing_) requestFlush();
}

float Plugin::heldValue(int32_t index) {
    // The newest value known to the main thread comes first: a queued edit, then a state not yet
    // taken, then what the last run published. An edit beats a waiting state because exchange
    // applies them in that order, the edit on top.
    if (editsSent_[index] != editsApplied_[index].load(std::memory_order_acquire))
        return edited_[index];
    state_record::State state;
    if (adapter::isSetting(index) && states_.waiting(&state)) return state.values[index];
    return values_[index].load(std::memory_order_relaxed);
}

void Plugin::edit(Edit::Kind kind, int32_t index, float value) {
    Edit e;
    e.kind = kind;
    e.index = index;
    e.value = value;
    // Worked out before the push, since the audio thread may take the edit as soon as it is
    // queued.
    if (kind == Edit::kValue) e.plain = plainOfHeld(index, value);
    if (!edits_.push(e)) return;  // the host takes no blocks or flushes: the edit is lost
    // Counted only once the push has succeeded. A lost edit that was counted would keep the two
    // counts apart for good, and heldValue would go on returning a value the effect never got.
    if (kind == Edit::kValue) {
        ++editsSent_[index];
        edited_[index] = value;
    }
    if (!processing_) requestFlush();
}

// Brings the texts effect up to the held settings before it is asked for a text, so that the text
// is made in the same state as the one the host sees.
AEffect* Plugin::textsEffect() {
    AEffect* const effect = texts_->effect();
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!adapter::isSetting(i)) continue;
        const float held = heldValue(i);
        // Settings that already agree are left alone, which spares the effect needless work on
        // each call.
        if (!sameBits(effect->getParameter(effect, i), held)) effect->setParameter(effect, i, held);
    }
    return effect;
}

double Plugin::plainOfHeld(int32_t index, float value) {
    const int32_t steps = adapter::stepCount(index);
    if (steps == 0) return params::plainOf(index, value);
    AEffect* const effect = textsEffect();
    // A stepped parameter can hold a float that is not a step's own, so the step is found by its
    // text. For the Beat, steps is 6 and k runs from 0 to 6; a value that reads the same as step 3
    // gives 3. If no text matches, plainOf rounds to the nearest step.
    const std::string text = adapter::textOf(effect, index, value);
    for (int32_t k = 0; k <= steps; ++k)
        if (adapter::textOf(effect, index, params::valueOf(index, k)) == text) return k;
    return params::plainOf(index, value);
}

bool Plugin::getValue(clap_id id, double* value) {
    const int32_t index = params::indexOf(id);
    if (!core_ || index < 0 || !value) return false;
    const float held = heldValue(index);
    *value = adapter::isReadout(index) ? held : plainOfHeld(index, held);
    return true;
}

bool Plugin::valueToText(clap_id id, double value, char* text, uint32_t capacity) {
    const int32_t index = params::indexOf(id);
    if (!core_ || index < 0 || !text || capacity == 0) return false;
    // valueOf first brings a stepped value down to its step, so 1.7 shows the text of step 1.
    std::string shown = adapter::textOf(textsEffect(), index, params::valueOf(index, value));
    if (*kParameters[index].label) shown += std::string(" ") + kParameters[index].label;
    // One byte is kept for the closing zero: a capacity of 8 leaves room for 7 characters. A
    // capacity of 0 was refused above, as the subtraction would wrap around.
    const size_t n = std::min<size_t>(shown.size(), capacity - 1);
    std::memcpy(text, shown.data(), n);
    text[n] = 0;
    return true;
}

bool Plugin::textToValue(clap_id id, const char* text, double* value) {
    const int32_t index = params::indexOf(id);
    if (!core_ || index < 0 || !text || !value) return false;
    std::string typed = adapter::trimmed(text);
    const std::string label = kParameters[index].label;
    // Takes off the label that valueToText appends, so its output can be typed back in. The text
    // must be longer than the label, so a label alone is not cut down to nothing.
    if (!label.empty() && typed.size() > label.size() &&
        typed.compare(typed.size() - label.size(), label.size(), label) == 0)
        typed = adapter::trimmed(typed.substr(0, typed.size() - label.size()));
    double position = 0.0;
    if (!adapter::positionOfText(textsEffect(), index, typed, &position)) return false;
    // Position 0.5 becomes step 1 where there are 2 steps, and 1.0 for Release, whose range is 2.
    const int32_t steps = adapter::stepCount(index);
    *value = steps > 0 ? position * steps : position * adapter::rangeOf(index);
    return true;
}

bool Plugin::save(const clap_ostream_t* stream) {
    if (!core_ || !stream || !stream->write) return false;
    state_record::State state;
    // A state still waiting for the audio thread is the one to save: the core would give the
    // settings that it is about to replace.
    if (!states_.waiting(&state)) state = core_->capture();
    // The panel's edits that the audio thread has not taken yet are what the user set: a host may
    // neither process nor flush for a while (Qtractor, its transport standing). What an edit sets
    // off is an edit of its own, so the values alone are the whole of it.
    for (int32_t i = 0; i < kNumParams; ++i)
        if (adapter::isSetting(i) &&
            editsSent_[i] != editsApplied_[i].load(std::memory_order_acquire))
            state.values[i] = edited_[i];
    uint8_t bytes[state_record::kSize];
    state_record::write(state, bytes);
    return writeAll(stream, bytes, sizeof bytes);
}

bool Plugin::load(const clap_istream_t* stream) {
    if (!core_ || !stream || !stream->read) return false;
    // The spare byte exposes a stream that is too long: it arrives as kSize + 1 bytes, where a
    // buffer of kSize would make it look exact.
    uint8_t bytes[state_record::kSize + 1];
    const size_t size = readAll(stream, bytes, sizeof bytes);
    state_record::State state;
    // Nothing has been changed up to here, so a record that can't be read leaves the present
    // settings as they were.
    if (!state_record::read(bytes, size, &state)) return false;
    if (active_) {
        programWanted_.store(-1);  // the state is whole: a preset loaded before it is gone
        states_.post(state);
        requestFlush();
    } else {
        core_->restore(0, state);
        publish();
    }
    // Right even before the audio thread has taken the state, since heldValue already answers from
    // the waiting one. A program's values are not known that early, which is why loadPreset puts
    // its rescan off.
    rescanValues();
    return true;
}

bool Plugin::loadPreset(uint32_t kind, const char* location, const char* key) {
    // A negative number means that the location and key name no preset here. The host hears of it
    // through on_error as well as the result.
    const int32_t program = presets::programOf(kind, location, key);
    if (!core_ || program < 0) {
        if (hostPresets_ && hostPresets_->on_error)
            hostPresets_->on_error(host_, kind, location, key, 0, "no such preset of the plug-in");
        return false;
    }
    if (active_) {
        programWanted_.store(program);  // rescanned when the audio thread has it
        requestFlush();
        // True means accepted, not yet loaded. The host is told of the load itself later, from
        // onMainThread.
        return true;
    }
    core_->program(0, program);
    publish();
    presetLoaded(program);
    return true;
}

// Asks for a run that will empty the queue and the slots. Where the host offers no request_flush,
// a request for processing serves, since process goes through the same exchange.
void Plugin::requestFlush() {
    if (hostParams_ && hostParams_->request_flush)
        hostParams_->request_flush(host_);
    else
        host_->request_process(host_);
}

void Plugin::rescanValues() {
    // Announces changed values alone; names, ranges and flags stay as the host knows them.
    if (hostParams_ && hostParams_->rescan) hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
}

void Plugin::presetLoaded(int32_t program) {
    rescanValues();
    // The null location goes with the kind given here: the presets lie inside the plug-in, so the
    // key is enough to name one.
    if (hostPresets_ && hostPresets_->loaded)
        hostPresets_->loaded(host_, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr,
                             presets::keyOf(program));
}

bool Plugin::createGui(const char* api, bool floating) {
    // One Gui at a time. This makes just the object; the editor opens in setParent, once the host
    // gives a window.
    if (!core_ || gui_ || !Gui::supports(api, floating)) return false;
    gui_.reset(new (std::nothrow) Gui(*this));
    return gui_ != nullptr;
}

bool Plugin::setParent(const clap_window_t* window) { return gui_ && gui_->setParent(window); }

// Gui's destructor withdraws the timer and descriptor and ends the gestures still open.
void Plugin::destroyGui() { gui_.reset(); }

void Plugin::onTimer(clap_id timer) {
    // An id that isn't the editor's own, or one that comes after it has closed, is ignored.
    if (gui_ && gui_->isTimer(timer)) gui_->idle();
}

void Plugin::onDescriptor(int fd) {
    // Leads to the same idle as the timer, so window events are handled as they arrive and not at
    // the next tick.
    if (gui_ && gui_->isDescriptor(fd)) gui_->idle();
}

}  // namespace clapplugin
