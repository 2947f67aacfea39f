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

namespace lv2adapter {

namespace {

// The adapter whose effect the entry function is creating on this thread: the effect calls back
// before the adapter can know its structure.
thread_local Adapter* creating = nullptr;

// The largest block the adapter buffers, whatever the host announces; longer runs go in parts.
constexpr uint32_t kLargestBlock = 65536;

const char* const kHostCanDo[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                  "startStopProcess"};

uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

void copyText(void* dst, const char* src, size_t size) {
    if (!dst) return;
    std::strncpy(static_cast<char*>(dst), src, size - 1);
    static_cast<char*>(dst)[size - 1] = 0;
}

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
        if (frames > 0) return static_cast<uint32_t>(std::min<int64_t>(frames, kLargestBlock));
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

    std::unique_ptr<Adapter> adapter(
        new (std::nothrow) Adapter(sampleRate, announced ? announced : kDefaultBlock));
    if (!adapter) return nullptr;
    adapter->buffers_.reset(new (std::nothrow) float[4 * size_t{adapter->block_}]());
    if (!adapter->buffers_) return nullptr;
    if (map) adapter->mapUrids(map);

    creating = adapter.get();
    AEffect* effect = entry(&Adapter::hostCallback);
    creating = nullptr;
    if (!effect) return nullptr;
    if (effect->magic != kEffectMagic || effect->numInputs != 2 || effect->numOutputs != 2 ||
        effect->numParams < kNumParams || !effect->processReplacing ||
        !(effect->flags & effFlagsCanReplacing)) {
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        return nullptr;
    }
    effect->user = adapter.get();
    adapter->effect_ = effect;

    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    effect->dispatcher(effect, effSetBlockSize, 0, adapter->block_, nullptr, 0.0f);
    for (int32_t i = 0; i < kNumParams; ++i)
        if (lv2ports::isControlInput(i)) adapter->sent_[i] = effect->getParameter(effect, i);
    return adapter;
}

Adapter::Adapter(double sampleRate, uint32_t block)
    : sampleRate_(sampleRate), block_(block), transport_(sampleRate) {}

Adapter::~Adapter() {
    if (effect_) effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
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
    mapped_ = urid_.sequence != 0;
}

intptr_t VSTCALLBACK Adapter::hostCallback(AEffect* effect, int32_t opcode, int32_t, intptr_t value,
                                           void* ptr, float) {
    if (opcode == audioMasterVersion) return 2400;
    Adapter* adapter = effect && effect->user ? static_cast<Adapter*>(effect->user) : creating;
    return adapter ? adapter->answer(opcode, value, ptr) : 0;
}

intptr_t Adapter::answer(int32_t opcode, intptr_t, void* ptr) {
    switch (opcode) {
        case audioMasterGetTime: return transport_.known() ? reinterpret_cast<intptr_t>(&time_) : 0;
        case audioMasterWantMidi: return 1;
        case audioMasterGetSampleRate:
            return sampleRate_ < 2147483647.0 ? std::lround(sampleRate_) : 2147483647;
        case audioMasterGetBlockSize: return block_;
        case audioMasterGetVendorString: copyText(ptr, "Brakvane", kVstMaxVendorStrLen); return 1;
        case audioMasterGetProductString:
            copyText(ptr, "Brakvane LV2 adapter", kVstMaxProductStrLen);
            return 1;
        case audioMasterGetVendorVersion: return 1000;
        case audioMasterCanDo:
            if (!ptr) return 0;
            for (const char* s : kHostCanDo)
                if (std::strcmp(static_cast<const char*>(ptr), s) == 0) return 1;
            return 0;
        default: return 0;
    }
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

void Adapter::activate() {
    if (active_) return;
    transport_.reset();
    midiCount_ = 0;
    untilReadout_ = 0.0;  // the first run shows the readouts
    effect_->dispatcher(effect_, effMainsChanged, 0, 1, nullptr, 0.0f);
    effect_->dispatcher(effect_, effStartProcess, 0, 0, nullptr, 0.0f);
    active_ = true;
}

void Adapter::deactivate() {
    if (!active_) return;
    effect_->dispatcher(effect_, effStopProcess, 0, 0, nullptr, 0.0f);
    effect_->dispatcher(effect_, effMainsChanged, 0, 0, nullptr, 0.0f);
    active_ = false;
}

void Adapter::run(uint32_t frames) {
    runFrames_ = frames;
    applyControls();
    uint32_t done = 0;
    if (mapped_) {
        // The two inputs' events in the order of their frames, MIDI first where they meet. Each
        // input declares one kind of event, but either kind is taken from either.
        SequenceReader inputs[2] = {{events_[0], urid_.sequence},
                                    {events_[1], urid_.sequence}};
        Event next[2];
        bool waiting[2] = {inputs[0].next(&next[0]), inputs[1].next(&next[1])};
        const uint32_t last = frames > 0 ? frames - 1 : 0;
        // An event before the frame the run has got to (out of order) is taken there.
        auto frameOf = [&](int k) {
            if (next[k].time <= static_cast<int64_t>(done)) return done;
            return static_cast<uint32_t>(std::min<int64_t>(next[k].time, last));
        };
        while (waiting[0] || waiting[1]) {
            const int k = !waiting[0] || (waiting[1] && frameOf(1) < frameOf(0)) ? 1 : 0;
            const Event& event = next[k];
            const uint32_t at = frameOf(k);
            if (event.atom.type == urid_.midiEvent) {
                addMidi(at, event.body, event.atom.size, done);
            } else if ((event.atom.type == urid_.object || event.atom.type == urid_.blank) &&
                       event.atom.size >= sizeof(LV2_Atom_Object_Body) &&
                       readAt<LV2_Atom_Object_Body>(event.body).otype == urid_.position) {
                process(done, at, false);
                done = at;
                readPosition(event.body, event.atom.size);
            }
            waiting[k] = inputs[k].next(&next[k]);
        }
    }
    process(done, frames, true);
    showReadouts(frames);
}

void Adapter::applyControls() {
    // Ports stand in the parameters' order, so the effect is told in index order.
    for (uint32_t port = lv2ports::kFirstControl; port < lv2ports::kEndOfControls; ++port) {
        const int32_t parameter = lv2ports::kPortParameter.of[port];
        if (!lv2ports::isControlInput(parameter) || !controls_[port]) continue;
        const float v = *controls_[port];
        if (bitsOf(v) == bitsOf(sent_[parameter])) continue;
        sent_[parameter] = v;
        effect_->setParameter(effect_, parameter, v);
    }
}

void Adapter::readPosition(const uint8_t* object, uint32_t size) {
    PositionUpdate p;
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
    transport_.update(p);
}

void Adapter::addMidi(uint32_t frame, const uint8_t* bytes, uint32_t size, uint32_t blockStart) {
    // Channel messages: what VstMidiEvent carries.
    if (size < 1 || size > 3 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return;
    if (midiCount_ == kEventRoom) {
        // Full: the waiting messages go now, ahead of the block they belong to.
        const uint32_t next = std::min(block_, runFrames_ - blockStart);
        sendMidi(blockStart, next, true);
    }
    VstMidiEvent& e = midi_[midiCount_];
    e = VstMidiEvent{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    for (uint32_t i = 0; i < size; ++i) e.midiData[i] = static_cast<char>(bytes[i]);
    midiFrame_[midiCount_] = frame;
    ++midiCount_;
}

void Adapter::sendMidi(uint32_t blockStart, uint32_t blockFrames, bool all) {
    auto* list = reinterpret_cast<VstEvents*>(eventList_);
    VstEvent** slots = &list->events[0];  // the entries past the declared two follow in the block
    const uint32_t end = blockStart + blockFrames;
    const uint32_t lastDelta = blockFrames > 0 ? blockFrames - 1 : 0;
    int32_t count = 0;
    for (int32_t i = 0; i < midiCount_; ++i) {
        if (!all && midiFrame_[i] >= end) continue;
        const uint32_t delta = midiFrame_[i] > blockStart ? midiFrame_[i] - blockStart : 0;
        midi_[i].deltaFrames = static_cast<int32_t>(std::min(delta, lastDelta));
        slots[count++] = reinterpret_cast<VstEvent*>(&midi_[i]);
    }
    if (count == 0) return;
    list->numEvents = count;
    list->reserved = 0;
    effect_->dispatcher(effect_, effProcessEvents, 0, 0, list, 0.0f);
    // Those that belong to a later block wait, in their order.
    int32_t kept = 0;
    for (int32_t i = 0; i < midiCount_; ++i)
        if (!all && midiFrame_[i] >= end) {
            midi_[kept] = midi_[i];
            midiFrame_[kept] = midiFrame_[i];
            ++kept;
        }
    midiCount_ = kept;
}

void Adapter::process(uint32_t from, uint32_t to, bool last) {
    float* const in[2] = {buffers_.get(), buffers_.get() + block_};
    float* const spare[2] = {buffers_.get() + 2 * block_, buffers_.get() + 3 * block_};
    do {
        const uint32_t n = std::min(to - from, block_);
        // A host hands over a block's events before its audio.
        sendMidi(from, n, last && from + n == to);
        if (n > 0) {
            for (int c = 0; c < 2; ++c) {
                if (audio_[c])
                    std::memcpy(in[c], audio_[c] + from, sizeof(float) * n);
                else
                    std::memset(in[c], 0, sizeof(float) * n);
            }
            float* out[2];
            for (int c = 0; c < 2; ++c) out[c] = audio_[2 + c] ? audio_[2 + c] + from : spare[c];
            if (transport_.known()) time_ = transport_.next();
            float* inputs[2] = {in[0], in[1]};
            effect_->processReplacing(effect_, inputs, out, static_cast<int32_t>(n));
            transport_.advance(n);
        }
        from += n;
    } while (from < to);
}

void Adapter::showReadouts(uint32_t frames) {
    // As a screen shows them: read at its rate, however long the blocks; MIDI activity falls
    // with each read.
    const double interval = std::max(1.0, sampleRate_ / kDisplayRate);
    untilReadout_ -= frames;
    while (untilReadout_ <= 0.0) {
        for (int32_t i = 0; i < kNumParams; ++i)
            if (lv2ports::isControlOutput(i)) shown_[i] = effect_->getParameter(effect_, i);
        untilReadout_ += interval;
    }
    for (uint32_t port = lv2ports::kFirstControl; port < lv2ports::kEndOfControls; ++port) {
        const int32_t parameter = lv2ports::kPortParameter.of[port];
        if (lv2ports::isControlOutput(parameter) && controls_[port])
            *controls_[port] = shown_[parameter];
    }
}

}  // namespace lv2adapter
