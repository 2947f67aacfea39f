#include "Adapter.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "StateRecord.h"

namespace lv2adapter {

namespace {

const void* featureData(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features && features[i]; ++i)
        if (features[i]->URI && std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    return nullptr;
}

// An atom's bytes read by copying. LV2 asks hosts for atoms aligned to 8 bytes, but not every host
// keeps to it (jalv 1.6.6 hands over its sequences 4 bytes off): a load of a misaligned 64-bit
// event time is undefined behaviour, and a fault on some processors.
template <class T>
T readAt(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One event of a host's sequence: its time, its atom's header and where the atom's body starts.
struct Event {
    int64_t time = 0;
    LV2_Atom atom{};
    const uint8_t* body = nullptr;
};

// A host's atom:Sequence, event by event, never past the size it declares.
class SequenceReader {
public:
    // No events unless data holds a sequence.
    SequenceReader(const void* data, LV2_URID sequenceType) {
        if (!data || !sequenceType) return;
        const auto* p = static_cast<const uint8_t*>(data);
        const auto atom = readAt<LV2_Atom>(p);
        if (atom.type != sequenceType || atom.size < sizeof(LV2_Atom_Sequence_Body)) return;
        // Times count frames. The body's unit field is not read: hosts leave it uninitialised
        // (Ardour 7.3 allocates its event buffers with malloc and never writes it).
        at_ = p + sizeof(LV2_Atom_Sequence);
        end_ = p + sizeof(LV2_Atom) + atom.size;
    }
    // The next event, or false at the end (or where an event would reach past it).
    bool next(Event* e) {
        if (static_cast<size_t>(end_ - at_) < sizeof(LV2_Atom_Event)) return false;
        e->time = readAt<int64_t>(at_);
        e->atom = readAt<LV2_Atom>(at_ + sizeof(int64_t));
        e->body = at_ + sizeof(LV2_Atom_Event);
        if (e->atom.size > static_cast<size_t>(end_ - e->body)) {
            at_ = end_;
            return false;
        }
        at_ += std::min<size_t>(lv2_atom_pad_size(sizeof(LV2_Atom_Event) + e->atom.size),
                                static_cast<size_t>(end_ - at_));
        return true;
    }

private:
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
};

// The host's maxBlockLength, or 0 when it gives none.
uint32_t maxBlockLength(const LV2_Options_Option* options, const LV2_URID_Map* map) {
    if (!options || !map) return 0;
    const LV2_URID key = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
    const LV2_URID atomLong = map->map(map->handle, LV2_ATOM__Long);
    for (const LV2_Options_Option* o = options; o->key || o->value; ++o) {
        if (o->key != key || !o->value) continue;
        int64_t frames = 0;
        if (o->type == atomInt && o->size == sizeof(int32_t))
            frames = *static_cast<const int32_t*>(o->value);
        else if (o->type == atomLong && o->size == sizeof(int64_t))
            frames = *static_cast<const int64_t*>(o->value);
        if (frames > 0)
            return static_cast<uint32_t>(std::min<int64_t>(frames, adapter::Core::kLargestBlock));
    }
    return 0;
}

}  // namespace

std::unique_ptr<Adapter> Adapter::create(EntryFunction entry, double sampleRate,
                                         const LV2_Feature* const* features) {
    if (!entry || !(sampleRate > 0.0 && sampleRate <= FLT_MAX)) return nullptr;
    const auto* map = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
    const auto* options =
        static_cast<const LV2_Options_Option*>(featureData(features, LV2_OPTIONS__options));
    const uint32_t announced = maxBlockLength(options, map);

    std::unique_ptr<adapter::Core> core = adapter::Core::create(entry, "Brakvane LV2 adapter");
    if (!core || !core->setup(sampleRate, announced ? announced : kDefaultBlock)) return nullptr;
    std::unique_ptr<Adapter> instance(new (std::nothrow) Adapter(std::move(core)));
    if (!instance) return nullptr;
    if (map) instance->mapUrids(map);
    return instance;
}

void Adapter::mapUrids(const LV2_URID_Map* map) {
    auto id = [map](const char* uri) { return map->map(map->handle, uri); };
    urid_.sequence = id(LV2_ATOM__Sequence);
    urid_.object = id(LV2_ATOM__Object);
    urid_.blank = id(LV2_ATOM__Blank);
    urid_.midiEvent = id(LV2_MIDI__MidiEvent);
    urid_.atomFloat = id(LV2_ATOM__Float);
    urid_.atomDouble = id(LV2_ATOM__Double);
    urid_.atomInt = id(LV2_ATOM__Int);
    urid_.atomLong = id(LV2_ATOM__Long);
    urid_.position = id(LV2_TIME__Position);
    urid_.frame = id(LV2_TIME__frame);
    urid_.speed = id(LV2_TIME__speed);
    urid_.bar = id(LV2_TIME__bar);
    urid_.barBeat = id(LV2_TIME__barBeat);
    urid_.beat = id(LV2_TIME__beat);
    urid_.beatUnit = id(LV2_TIME__beatUnit);
    urid_.beatsPerBar = id(LV2_TIME__beatsPerBar);
    urid_.beatsPerMinute = id(LV2_TIME__beatsPerMinute);
    urid_.chunk = id(LV2_ATOM__Chunk);
    urid_.stateKey = id(kStateKey);
    mapped_ = urid_.sequence != 0;
}

void Adapter::connect(uint32_t port, void* data) {
    if (port <= lv2ports::kOutRight)
        audio_[port] = static_cast<float*>(data);
    else if (port == lv2ports::kEvents)
        events_[0] = data;
    else if (port == lv2ports::kTransport)
        events_[1] = data;
    else if (port < lv2ports::kEndOfControls)
        controls_[port] = static_cast<float*>(data);
}

void Adapter::activate() { core_->activate(); }

void Adapter::deactivate() { core_->deactivate(); }

void Adapter::run(uint32_t frames) {
    float* const inputs[2] = {audio_[lv2ports::kInLeft], audio_[lv2ports::kInRight]};
    float* const outputs[2] = {audio_[lv2ports::kOutLeft], audio_[lv2ports::kOutRight]};
    core_->beginRun(inputs, outputs, frames);
    // Ports stand in the parameters' order, so the core is told in index order.
    for (uint32_t port = lv2ports::kFirstControl; port < lv2ports::kEndOfControls; ++port) {
        const int32_t parameter = lv2ports::kPortParameter.of[port];
        if (!lv2ports::isControlInput(parameter) || !controls_[port]) continue;
        const float value = *controls_[port];
        const bool same =
            seen_[port].known && std::memcmp(&value, &seen_[port].value, sizeof value) == 0;
        seen_[port] = {value, true};
        if (!same && !adoptPorts_) core_->parameter(0, parameter, value);
    }
    adoptPorts_ = false;
    if (mapped_) {
        // The two inputs' events in the order of their frames, MIDI first where they meet. Each
        // input declares one kind of event, but either kind is taken from either.
        SequenceReader inputs[2] = {{events_[0], urid_.sequence}, {events_[1], urid_.sequence}};
        Event next[2];
        bool waiting[2] = {inputs[0].next(&next[0]), inputs[1].next(&next[1])};
        // Where the core takes an event: past the run at its last frame, and before the frame
        // the run has got to (out of order) there.
        auto frameOf = [&](int k) {
            return core_->at(static_cast<uint32_t>(std::clamp<int64_t>(next[k].time, 0, frames)));
        };
        while (waiting[0] || waiting[1]) {
            const int k = !waiting[0] || (waiting[1] && frameOf(1) < frameOf(0)) ? 1 : 0;
            const Event& event = next[k];
            const uint32_t at = frameOf(k);
            if (event.atom.type == urid_.midiEvent) {
                core_->midi(at, event.body, event.atom.size);
            } else if ((event.atom.type == urid_.object || event.atom.type == urid_.blank) &&
                       event.atom.size >= sizeof(LV2_Atom_Object_Body) &&
                       readAt<LV2_Atom_Object_Body>(event.body).otype == urid_.position) {
                readPosition(at, event.body, event.atom.size);
            }
            waiting[k] = inputs[k].next(&next[k]);
        }
    }
    core_->endRun();
    for (uint32_t port = lv2ports::kFirstControl; port < lv2ports::kEndOfControls; ++port) {
        const int32_t parameter = lv2ports::kPortParameter.of[port];
        if (lv2ports::isControlOutput(parameter) && controls_[port])
            *controls_[port] = core_->readout(parameter);
    }
}

LV2_State_Status Adapter::save(LV2_State_Store_Function store, LV2_State_Handle handle) const {
    if (!mapped_ || !store) return LV2_STATE_ERR_NO_FEATURE;
    uint8_t bytes[state_record::kSize];
    state_record::write(core_->capture(), bytes);
    return store(handle, urid_.stateKey, bytes, sizeof bytes, urid_.chunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Adapter::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!mapped_ || !retrieve) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* value = retrieve(handle, urid_.stateKey, &size, &type, &flags);
    // A state of port values alone (a preset of the bundle's, say) has nothing of ours: the
    // ports carry it.
    if (!value) return LV2_STATE_SUCCESS;
    if (type != urid_.chunk) return LV2_STATE_ERR_BAD_TYPE;
    state_record::State state;
    if (!state_record::read(static_cast<const uint8_t*>(value), size, &state))
        return LV2_STATE_ERR_UNKNOWN;
    core_->restore(0, state);
    adoptPorts_ = true;
    return LV2_STATE_SUCCESS;
}

void Adapter::readPosition(uint32_t frame, const uint8_t* object, uint32_t size) {
    adapter::PositionUpdate p;
    // The properties follow the object's body, each a key, a context and an atom.
    const uint8_t* const end = object + size;
    const uint8_t* at = object + sizeof(LV2_Atom_Object_Body);
    while (static_cast<size_t>(end - at) >= sizeof(LV2_Atom_Property_Body)) {
        const auto property = readAt<LV2_Atom_Property_Body>(at);
        const LV2_Atom& a = property.value;
        const uint8_t* const body = at + sizeof(LV2_Atom_Property_Body);
        if (a.size > static_cast<size_t>(end - body)) break;
        at += std::min<size_t>(lv2_atom_pad_size(sizeof(LV2_Atom_Property_Body) + a.size),
                               static_cast<size_t>(end - at));
        double v;
        if (a.type == urid_.atomFloat && a.size >= sizeof(float))
            v = readAt<float>(body);
        else if (a.type == urid_.atomDouble && a.size >= sizeof(double))
            v = readAt<double>(body);
        else if (a.type == urid_.atomInt && a.size >= sizeof(int32_t))
            v = readAt<int32_t>(body);
        else if (a.type == urid_.atomLong && a.size >= sizeof(int64_t))
            v = static_cast<double>(readAt<int64_t>(body));
        else
            continue;
        const LV2_URID key = property.key;
        if (key == urid_.frame)
            p.frame = v;
        else if (key == urid_.speed)
            p.speed = v;
        else if (key == urid_.bar)
            p.bar = v;
        else if (key == urid_.barBeat)
            p.barBeat = v;
        else if (key == urid_.beat)
            p.beat = v;
        else if (key == urid_.beatUnit)
            p.beatUnit = v;
        else if (key == urid_.beatsPerBar)
            p.beatsPerBar = v;
        else if (key == urid_.beatsPerMinute)
            p.beatsPerMinute = v;
    }
    core_->position(frame, p);
}

}  // namespace lv2adapter
