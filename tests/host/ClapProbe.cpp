// The probe library (ClapProbe.h): a CLAP plug-in that keeps what its host hands it.
#include "ClapProbe.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

using namespace probe;

// Keeps, in one record for the whole library, what the host calls and hands over. The entry leads
// to a factory that makes an Instance per plug-in, whose callbacks find it again through
// plugin_data. Events from process and flush both pass through take, which logs them and sets the
// gain; state and presets set that same gain. All instances write here, from main and audio
// callbacks and without a lock, so a test should read it through probe_seen between calls.
Seen seen;

// Made by create and freed by destroy; the host holds a pointer to the plugin member inside it.
// The gain here belongs to one instance, while seen.gain is the last one set in any of them. The
// -1 descriptors and the invalid timer id mean that nothing was opened or registered, which
// destroy relies on.
struct Instance {
    clap_plugin_t plugin;
    const clap_host_t* host;
    bool probe;  // kProbeId's, with its extensions
    double gain = 1.0;
    int pipe[2] = {-1, -1};
    clap_id timer = CLAP_INVALID_ID;
};

Instance* self(const clap_plugin_t* p) { return static_cast<Instance*>(p->plugin_data); }

// The cast is unchecked, so T has to be the struct that belongs to id. The host is asked anew at
// each call and the result may be null.
template <typename T>
const T* hostExtension(const Instance* i, const char* id) {
    return static_cast<const T*>(i->host->get_extension(i->host, id));
}

// Also false when the host offers no thread check, so a false in the record does not by itself
// prove the wrong thread.
bool onMain(const Instance* i) {
    const auto* check = hostExtension<clap_host_thread_check_t>(i, CLAP_EXT_THREAD_CHECK);
    return check && check->is_main_thread(i->host);
}

bool onAudio(const Instance* i) {
    const auto* check = hostExtension<clap_host_thread_check_t>(i, CLAP_EXT_THREAD_CHECK);
    return check && check->is_audio_thread(i->host);
}

// Every input event is kept; a gain value takes effect from its time on (returned: the frame it
// applies from, for process).
void take(Instance* i, const clap_event_header_t* e) {
    // The array is bounded but the counter is not: events past kMaxEvents are counted without
    // being stored, so a reader must limit its index to kMaxEvents.
    if (seen.events < kMaxEvents) {
        SeenEvent& s = seen.event[seen.events];
        // The time is kept as the host gave it. What value holds depends on the type: the
        // parameter's value, a note's velocity or the first MIDI byte, and 0 for other types.
        s = {e->type, e->time, 0.0, 0};
        if (e->type == CLAP_EVENT_PARAM_VALUE)
            s.value = reinterpret_cast<const clap_event_param_value_t*>(e)->value;
        if (e->type == CLAP_EVENT_NOTE_ON || e->type == CLAP_EVENT_NOTE_OFF)
            s.value = reinterpret_cast<const clap_event_note_t*>(e)->velocity;
        if (e->type == CLAP_EVENT_MIDI)
            s.value = reinterpret_cast<const clap_event_midi_t*>(e)->data[0];
        if (e->type == CLAP_EVENT_TRANSPORT)
            s.beats = reinterpret_cast<const clap_event_transport_t*>(e)->song_pos_beats;
    }
    ++seen.events;
    // Type numbers have a meaning only within their event space, so the space is checked before
    // the gain is touched. A value for any other parameter is logged and otherwise ignored.
    if (e->space_id == CLAP_CORE_EVENT_SPACE_ID && e->type == CLAP_EVENT_PARAM_VALUE) {
        const auto* v = reinterpret_cast<const clap_event_param_value_t*>(e);
        if (v->param_id == kGain) i->gain = seen.gain = v->value;
    }
}

template <typename Event>
Event event(uint16_t type) {
    // The header carries the size of the whole event, not of the header, because a receiver copies
    // that many bytes. The time is 0, the start of the block.
    Event e{};
    e.header = {sizeof(Event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    return e;
}

clap_process_status process(const clap_plugin_t* p, const clap_process_t* pr) {
    Instance* i = self(p);
    // Bounded like the events: later blocks are counted but not described.
    if (seen.blocks < kMaxBlocks) {
        SeenBlock& b = seen.block[seen.blocks];
        b = {};
        b.frames = pr->frames_count;
        b.steadyTime = pr->steady_time;
        b.transport = pr->transport != nullptr;
        // Copied by value, because the host's transport struct need not outlive this call.
        if (pr->transport) b.transportEvent = *pr->transport;
        b.inputPorts = pr->audio_inputs_count;
        b.outputPorts = pr->audio_outputs_count;
        b.inputChannels = pr->audio_inputs_count ? pr->audio_inputs[0].channel_count : 0;
        b.outputChannels = pr->audio_outputs_count ? pr->audio_outputs[0].channel_count : 0;
        b.audioThread = onAudio(i);
        b.mainThread = onMain(i);
    }
    ++seen.blocks;
    const uint32_t count = pr->in_events->size(pr->in_events);
    uint32_t next = 0;
    // Events take effect at their exact frame: those due at frame f are taken before f is
    // computed. With one at time 100, frames 0 to 99 keep the old gain and frame 100 is the first
    // with the new one. The list must be sorted by time, as an event that is not yet due holds
    // back those behind it.
    for (uint32_t f = 0; f < pr->frames_count; ++f) {
        while (next < count) {
            const clap_event_header_t* e = pr->in_events->get(pr->in_events, next);
            if (e->time > f) break;
            take(i, e);
            ++next;
        }
        // Only the two channels of the main ports are used; the side input does not reach the
        // output. Without an input or output port no audio is written, yet the events are still
        // taken.
        for (uint32_t c = 0; c < 2 && pr->audio_outputs_count && pr->audio_inputs_count; ++c)
            pr->audio_outputs[0].data32[c][f] =
                static_cast<float>(pr->audio_inputs[0].data32[c][f] * i->gain);
    }
    // Takes what is left, events timed at or beyond the end of the block, or all of them when the
    // block has no frames, so that none is missing from the record.
    for (; next < count; ++next) take(i, pr->in_events->get(pr->in_events, next));

    auto readout = event<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE);
    readout.param_id = kReadout;
    // Read after the counter went up, so the first block after a reset reports 1.
    readout.value = seen.blocks;
    auto begin = event<clap_event_param_gesture_t>(CLAP_EVENT_PARAM_GESTURE_BEGIN);
    begin.param_id = kGain;
    auto value = event<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE);
    value.param_id = kGain;
    value.value = i->gain;
    auto end = event<clap_event_param_gesture_t>(CLAP_EVENT_PARAM_GESTURE_END);
    end.param_id = kGain;
    // The order matters: the gain's value must lie between the begin and end of its gesture. All
    // four are sent in every block, changed or not, and the result of try_push is not looked at,
    // so a host that refuses one simply does not get it.
    for (const clap_event_header_t* e :
         {&readout.header, &begin.header, &value.header, &end.header})
        pr->out_events->try_push(pr->out_events, e);
    return CLAP_PROCESS_CONTINUE;
}

// Two inputs, a stereo main and a mono side, but one stereo output, so a host that mixes up the
// directions or assumes one port per side shows it.
const clap_plugin_audio_ports_t audioPorts = {
    [](const clap_plugin_t*, bool input) -> uint32_t { return input ? 2 : 1; },
    [](const clap_plugin_t*, uint32_t index, bool input, clap_audio_port_info_t* info) {
        // The limit depends on the direction: index 1 is the side port for inputs and is refused
        // for outputs.
        if (index >= (input ? 2u : 1u)) return false;
        *info = {};
        info->id = index;
        std::snprintf(info->name, sizeof info->name, "%s", index ? "side" : "main");
        info->flags = index ? 0 : CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = index ? 1 : 2;
        info->port_type = index ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    }};

// Notes are accepted at one input port, in both the CLAP and the MIDI dialect; there is no note
// output.
const clap_plugin_note_ports_t notePorts = {
    [](const clap_plugin_t*, bool input) -> uint32_t { return input ? 1 : 0; },
    [](const clap_plugin_t*, uint32_t index, bool input, clap_note_port_info_t* info) {
        if (!input || index > 0) return false;
        *info = {};
        info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
        std::snprintf(info->name, sizeof info->name, "notes");
        return true;
    }};

const clap_plugin_params_t params = {
    [](const clap_plugin_t*) -> uint32_t { return 2; },
    [](const clap_plugin_t*, uint32_t index, clap_param_info_t* info) {
        if (index > 1) return false;
        *info = {};
        // Index 0 is the gain, from 0 to 2 with default 1, and index 1 the read-only block
        // counter. The minimum of both is the 0 left by clearing the struct.
        info->id = index ? kReadout : kGain;
        info->flags = index ? CLAP_PARAM_IS_READONLY : CLAP_PARAM_IS_AUTOMATABLE;
        std::snprintf(info->name, sizeof info->name, "%s", index ? "Blocks" : "Gain");
        std::snprintf(info->module, sizeof info->module, "Probe");
        info->max_value = index ? 1e9 : 2.0;
        info->default_value = index ? 0.0 : 1.0;
        return true;
    },
    [](const clap_plugin_t* p, clap_id id, double* value) {
        if (id != kGain && id != kReadout) return false;
        *value = id == kGain ? self(p)->gain : seen.blocks;
        return true;
    },
    [](const clap_plugin_t*, clap_id id, double value, char* out, uint32_t size) {
        // Only the gain has a text, with three decimals: 0.5 becomes 0.500.
        if (id != kGain) return false;
        std::snprintf(out, size, "%.3f", value);
        return true;
    },
    [](const clap_plugin_t*, clap_id id, const char* text, double* value) {
        char* end = nullptr;
        *value = std::strtod(text, &end);
        // When no number was read, end still equals text and the call fails. Characters after a
        // number are accepted, so "1.5 dB" gives 1.5.
        return id == kGain && end != text;
    },
    [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t*) {
        // Event times play no part here: all events are taken in list order and the last gain
        // wins. Nothing is sent back to the host.
        ++seen.flushes;
        for (uint32_t k = 0; k < in->size(in); ++k) take(self(p), in->get(in, k));
    }};

// "PRB1" and the gain's eight bytes.
constexpr char kMagic[4] = {'P', 'R', 'B', '1'};

const clap_plugin_state_t state = {
    [](const clap_plugin_t* p, const clap_ostream_t* s) {
        uint8_t bytes[12];
        std::memcpy(bytes, kMagic, 4);
        // The gain is stored as the raw bytes of the double in the machine's own order, which
        // makes a state of 4 + 8 = 12 bytes.
        std::memcpy(bytes + 4, &self(p)->gain, 8);
        seen.stateWrites = 0;
        // The stream may take fewer bytes than offered, so the rest is offered again. A host that
        // takes 5 at a time needs three writes, of 5, 5 and 2 bytes. A result of 0 counts as
        // failure, as the loop would otherwise never end.
        for (size_t done = 0; done < sizeof bytes;) {
            ++seen.stateWrites;
            const int64_t n = s->write(s, bytes + done, sizeof bytes - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    },
    [](const clap_plugin_t* p, const clap_istream_t* s) {
        // One byte more than a state has, so that a stream that is too long is noticed and not
        // silently cut off at 12.
        uint8_t bytes[13];
        size_t done = 0;
        seen.stateReads = 0;
        for (;;) {
            // The read that finds the end is counted as well: a state delivered in one piece gives
            // two reads.
            ++seen.stateReads;
            const int64_t n = s->read(s, bytes + done, sizeof bytes - done);
            if (n < 0) return false;
            if (n == 0) break;
            done += static_cast<size_t>(n);
            if (done == sizeof bytes) return false;  // longer than a state
        }
        // Length and magic are checked before the gain is touched, so a state that is refused
        // leaves the old gain in place.
        if (done != 12 || std::memcmp(bytes, kMagic, 4) != 0) return false;
        std::memcpy(&self(p)->gain, bytes + 4, 8);
        seen.gain = self(p)->gain;
        return true;
    }};

const clap_plugin_latency_t latency = {[](const clap_plugin_t*) { return kLatency; }};

const clap_plugin_note_name_t noteName = {
    [](const clap_plugin_t*) -> uint32_t { return 1; },
    [](const clap_plugin_t*, uint32_t index, clap_note_name_t* name) {
        if (index > 0) return false;
        *name = {};
        std::snprintf(name->name, sizeof name->name, "Kick");
        // In CLAP, -1 stands for every port and every channel, so the name belongs to key 36
        // wherever it is played.
        name->port = -1;
        name->key = 36;
        name->channel = -1;
        return true;
    }};

const clap_plugin_timer_support_t timers = {[](const clap_plugin_t*, clap_id id) {
    ++seen.timerCalls;
    seen.lastTimer = id;
}};

// Level-triggered: the byte is read, so the descriptor is quiet again.
const clap_plugin_posix_fd_support_t fds = {
    [](const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) {
        ++seen.fdCalls;
        seen.lastFdFlags = flags;
        char byte;
        // A read is tried only on the instance's own pipe. Bit 0x100 lies outside the flags that
        // CLAP defines, so a failed read can be told from what the host passed.
        if (fd == self(p)->pipe[0] && read(fd, &byte, 1) != 1) seen.lastFdFlags |= 0x100;
    }};

struct Key {
    const char* key;
    const char* name;
    double gain;
};
constexpr Key kPresets[] = {{"quiet", "Quiet", 0.25}, {"loud", "Loud", 2.0}};

const clap_plugin_preset_load_t presetLoad = {
    [](const clap_plugin_t* p, uint32_t kind, const char* location, const char* key) {
        Instance* i = self(p);
        const auto* host = hostExtension<clap_host_preset_load_t>(i, CLAP_EXT_PRESET_LOAD);
        // The key alone selects the preset, and only for the plug-in location kind; a null key
        // matches nothing. The location is merely handed back to the host.
        for (const Key& k : kPresets)
            if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && key && !std::strcmp(key, k.key)) {
                i->gain = seen.gain = k.gain;
                ++seen.presetsLoaded;
                std::snprintf(seen.lastPresetKey, sizeof seen.lastPresetKey, "%s", key);
                // Reported after the gain is set, so a host that reads the parameter from within
                // this call sees the new value.
                if (host) host->loaded(i->host, kind, location, key);
                return true;
            }
        if (host) host->on_error(i->host, kind, location, key, 0, "no such preset");
        return false;
    }};

const void* extension(const clap_plugin_t* p, const char* id) {
    // The second plug-in offers no extension at all, which lets a host be tested with a bare
    // plug-in from the same library.
    if (!self(p)->probe) return nullptr;
    const struct {
        const char* id;
        const void* extension;
    } offered[] = {
        {CLAP_EXT_AUDIO_PORTS, &audioPorts}, {CLAP_EXT_NOTE_PORTS, &notePorts},
        {CLAP_EXT_PARAMS, &params},          {CLAP_EXT_STATE, &state},
        {CLAP_EXT_LATENCY, &latency},        {CLAP_EXT_NOTE_NAME, &noteName},
        {CLAP_EXT_TIMER_SUPPORT, &timers},   {CLAP_EXT_POSIX_FD_SUPPORT, &fds},
        {CLAP_EXT_PRESET_LOAD, &presetLoad},
    };
    for (const auto& o : offered)
        if (!std::strcmp(id, o.id)) return o.extension;
    return nullptr;
}

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, nullptr};
const clap_plugin_descriptor_t kDescriptors[] = {
    {CLAP_VERSION_INIT, kProbeId, "Probe", "Brakvane tests", "", "", "", "1.0",
     "keeps what its host hands it", kFeatures},
    {CLAP_VERSION_INIT, kProbeOtherId, "Probe's other", "Brakvane tests", "", "", "", "1.0", "",
     kFeatures},
};

// An unknown or null id returns null before anything is allocated. The host pointer is kept, not
// copied, and used until destroy, so it must outlive the plug-in.
const clap_plugin_t* create(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    const clap_plugin_descriptor_t* d = nullptr;
    for (const auto& k : kDescriptors)
        if (id && !std::strcmp(id, k.id)) d = &k;
    if (!d) return nullptr;
    auto* i = new Instance{};
    i->host = host;
    // Decided by position: kProbeId's descriptor has to stay first in kDescriptors, or the
    // extensions would go to the other plug-in.
    i->probe = d == &kDescriptors[0];
    clap_plugin_t& p = i->plugin;
    p.desc = d;
    p.plugin_data = i;
    p.init = [](const clap_plugin_t* p) {
        Instance* i = self(p);
        ++seen.inits;
        seen.initMainThread = onMain(i);
        // The other plug-in is done here: it registers nothing, so its timer and pipe keep the
        // values that destroy skips.
        if (!i->probe) return true;
        // A timer, a descriptor with a byte waiting, and a callback: the host's loop serves them.
        if (const auto* t = hostExtension<clap_host_timer_support_t>(i, CLAP_EXT_TIMER_SUPPORT))
            t->register_timer(i->host, 1, &i->timer);
        // The byte is written before the descriptor is registered, so it is readable at the host's
        // first poll. If the pipe cannot be set up, init still succeeds, just without a
        // descriptor.
        if (pipe(i->pipe) == 0 && write(i->pipe[1], "x", 1) == 1)
            if (const auto* f =
                    hostExtension<clap_host_posix_fd_support_t>(i, CLAP_EXT_POSIX_FD_SUPPORT))
                f->register_fd(i->host, i->pipe[0], CLAP_POSIX_FD_READ);
        i->host->request_callback(i->host);
        return true;
    };
    p.destroy = [](const clap_plugin_t* p) {
        Instance* i = self(p);
        ++seen.destroys;
        // The timer id is set only through the timer extension that init found, so the same lookup
        // is used here without a null check.
        if (i->timer != CLAP_INVALID_ID)
            hostExtension<clap_host_timer_support_t>(i, CLAP_EXT_TIMER_SUPPORT)
                ->unregister_timer(i->host, i->timer);
        // Unregistered before it is closed, so the host's loop does not poll a closed descriptor
        // or a number that has since been reused.
        if (i->pipe[0] >= 0) {
            if (const auto* f =
                    hostExtension<clap_host_posix_fd_support_t>(i, CLAP_EXT_POSIX_FD_SUPPORT))
                f->unregister_fd(i->host, i->pipe[0]);
            close(i->pipe[0]);
            close(i->pipe[1]);
        }
        // This frees the clap_plugin_t as well, since it is a member; p must not be used after the
        // call.
        delete i;
    };
    p.activate = [](const clap_plugin_t* p, double rate, uint32_t min, uint32_t max) {
        // The counter adds up over all instances, while the rate, frame bounds and thread are
        // those of the latest activation.
        ++seen.activations;
        seen.rate = rate;
        seen.minFrames = min;
        seen.maxFrames = max;
        seen.activateMainThread = onMain(self(p));
        return true;
    };
    p.deactivate = [](const clap_plugin_t*) { ++seen.deactivations; };
    p.start_processing = [](const clap_plugin_t* p) {
        ++seen.starts;
        seen.startAudioThread = onAudio(self(p));
        return true;
    };
    p.stop_processing = [](const clap_plugin_t*) { ++seen.stops; };
    p.reset = [](const clap_plugin_t*) { ++seen.resets; };
    p.process = process;
    p.get_extension = extension;
    p.on_main_thread = [](const clap_plugin_t*) { ++seen.mainCallbacks; };
    // Points into the heap instance, which from here on lives until the host calls destroy.
    return &p;
}

const clap_plugin_factory_t factory = {
    [](const clap_plugin_factory_t*) -> uint32_t { return 2; },
    [](const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t* {
        return index < 2 ? &kDescriptors[index] : nullptr;
    },
    create};

// The presets: a provider whose one location is the library itself.
const clap_preset_discovery_provider_descriptor_t kProvider = {
    CLAP_VERSION_INIT, "org.brakvane.tests.probe-presets", "Probe presets", "Brakvane tests"};

const clap_preset_discovery_provider_t* createProvider(
    const clap_preset_discovery_factory_t*, const clap_preset_discovery_indexer_t* indexer,
    const char* id) {
    if (!id || std::strcmp(id, kProvider.id)) return nullptr;
    struct Provider {
        clap_preset_discovery_provider_t provider;
        const clap_preset_discovery_indexer_t* indexer;
    };
    // The indexer is kept next to the provider because init receives only the provider. The host
    // ends its life through destroy, which deletes the whole struct.
    auto* made = new Provider{{}, indexer};
    clap_preset_discovery_provider_t& p = made->provider;
    p.desc = &kProvider;
    p.provider_data = made;
    p.init = [](const clap_preset_discovery_provider_t* p) {
        const auto* indexer = static_cast<Provider*>(p->provider_data)->indexer;
        const clap_preset_discovery_location_t inside = {
            CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Probe's own",
            CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
        // The location has a null path, as its kind refers to the plug-in library itself and not
        // to a file.
        return indexer->declare_location(indexer, &inside);
    };
    p.destroy = [](const clap_preset_discovery_provider_t* p) {
        delete static_cast<Provider*>(p->provider_data);
    };
    p.get_metadata = [](const clap_preset_discovery_provider_t*, uint32_t kind, const char*,
                        const clap_preset_discovery_metadata_receiver_t* r) {
        if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) return false;
        const clap_universal_plugin_id_t ours = {"clap", kProbeId};
        // Passes on the same keys that presetLoad compares, so a preset found here can be loaded
        // by its key: "quiet" sets the gain to 0.25. A receiver that declines a preset ends the
        // list early, and the call still succeeds.
        for (const Key& k : kPresets) {
            if (!r->begin_preset(r, k.name, k.key)) break;
            r->add_plugin_id(r, &ours);
            r->add_creator(r, "Brakvane tests");
        }
        return true;
    };
    p.get_extension = [](const clap_preset_discovery_provider_t*, const char*) {
        // The cast gives the lambda the return type const void*; a bare nullptr would make it
        // nullptr_t, which does not fit the function pointer.
        return static_cast<const void*>(nullptr);
    };
    return &p;
}

const clap_preset_discovery_factory_t presetFactory = {
    [](const clap_preset_discovery_factory_t*) -> uint32_t { return 1; },
    [](const clap_preset_discovery_factory_t*,
       uint32_t index) -> const clap_preset_discovery_provider_descriptor_t* {
        return index == 0 ? &kProvider : nullptr;
    },
    createProvider};

}  // namespace

extern "C" {

// Exported as ClapPlugin.h declares it.
const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT,
                                        [](const char*) {
                                            ++seen.entryInits;
                                            return true;
                                        },
                                        [] { ++seen.entryDeinits; },
                                        [](const char* id) -> const void* {
                                            if (!std::strcmp(id, CLAP_PLUGIN_FACTORY_ID))
                                                return &factory;
                                            if (!std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID))
                                                return &presetFactory;
                                            return nullptr;
                                        }};

// Returns the live record, not a snapshot, so the pointer goes on showing later calls. A reset
// clears all but the two entry counters, because the library is not entered again for each test
// and their balance would be lost.
CLAPABI_EXPORT probe::Seen* probe_seen(bool reset) {
    if (reset) {
        const Seen entry = seen;
        seen = {};
        seen.entryInits = entry.entryInits;
        seen.entryDeinits = entry.entryDeinits;
    }
    return &seen;
}
}
