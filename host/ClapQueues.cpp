#include "ClapQueues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace claphost {

namespace {

constexpr size_t kWord = sizeof(uint64_t);

size_t words(size_t bytes) { return (bytes + kWord - 1) / kWord; }

template <typename Event>
Event made(uint16_t type, uint32_t time) {
    Event e{};
    e.header.size = sizeof(Event);
    e.header.time = time;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = type;
    return e;
}

}  // namespace

int64_t fixedPoint(double x) {
    if (!std::isfinite(x)) return 0;
    const double scaled = x * static_cast<double>(CLAP_BEATTIME_FACTOR);
    // 2^63 itself is the first double past the type's range.
    constexpr double kLimit = 9223372036854775808.0;
    if (scaled >= kLimit) return std::numeric_limits<int64_t>::max();
    if (scaled <= -kLimit) return std::numeric_limits<int64_t>::min();
    return std::llround(scaled);
}

clap_event_transport_t transportOf(const VstTimeInfo& time) {
    clap_event_transport_t t = made<clap_event_transport_t>(CLAP_EVENT_TRANSPORT, 0);
    if (time.flags & kVstTransportPlaying) t.flags |= CLAP_TRANSPORT_IS_PLAYING;
    if (time.flags & kVstTransportRecording) t.flags |= CLAP_TRANSPORT_IS_RECORDING;
    if (time.flags & kVstTransportCycleActive) t.flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE;
    if (time.sampleRate > 0.0 && std::isfinite(time.sampleRate)) {
        t.song_pos_seconds = fixedPoint(time.samplePos / time.sampleRate);
        t.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
    }
    if (time.flags & kVstPpqPosValid) {
        t.song_pos_beats = fixedPoint(time.ppqPos);
        t.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    }
    const bool hasTempo = time.flags & kVstTempoValid;
    if (hasTempo) {
        t.tempo = time.tempo;
        t.flags |= CLAP_TRANSPORT_HAS_TEMPO;
    }
    const bool hasSignature =
        (time.flags & kVstTimeSigValid) && time.timeSigNumerator > 0 && time.timeSigDenominator > 0;
    t.tsig_num = hasSignature ? static_cast<uint16_t>(std::min(time.timeSigNumerator, 0xFFFF)) : 4;
    t.tsig_denom =
        hasSignature ? static_cast<uint16_t>(std::min(time.timeSigDenominator, 0xFFFF)) : 4;
    if (hasSignature) t.flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    if (time.flags & kVstBarsValid) {
        t.bar_start = fixedPoint(time.barStartPos);
        const double quartersPerBar = 4.0 * t.tsig_num / t.tsig_denom;
        const double bar = std::floor(time.barStartPos / quartersPerBar + 0.5);
        constexpr double kMost = std::numeric_limits<int32_t>::max();
        t.bar_number =
            std::isfinite(bar) ? static_cast<int32_t>(std::max(-kMost, std::min(bar, kMost))) : 0;
    }
    if (time.flags & kVstCyclePosValid) {
        t.loop_start_beats = fixedPoint(time.cycleStartPos);
        t.loop_end_beats = fixedPoint(time.cycleEndPos);
        if (hasTempo && time.tempo > 0.0) {
            t.loop_start_seconds = fixedPoint(time.cycleStartPos * 60.0 / time.tempo);
            t.loop_end_seconds = fixedPoint(time.cycleEndPos * 60.0 / time.tempo);
        }
    }
    return t;
}

EventList::EventList(size_t bytes, size_t events) : room_(words(bytes)), capacity_(events) {
    order_.reserve(events);
    input_.ctx = this;
    input_.size = [](const clap_input_events_t* list) -> uint32_t {
        return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->size());
    };
    input_.get = [](const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
        return static_cast<const EventList*>(list->ctx)->at(index);
    };
    output_.ctx = this;
    output_.try_push = [](const clap_output_events_t* list,
                          const clap_event_header_t* event) -> bool {
        return event && static_cast<EventList*>(list->ctx)->append(*event);
    };
}

bool EventList::store(const clap_event_header_t& event, uint32_t* offset) {
    if (event.size < sizeof(clap_event_header_t) || order_.size() >= capacity_) return false;
    const size_t need = words(event.size);
    if (need > room_.size() - used_) return false;
    std::memcpy(&room_[used_], &event, event.size);
    *offset = static_cast<uint32_t>(used_);
    used_ += need;
    return true;
}

bool EventList::add(const clap_event_header_t& event) {
    uint32_t offset = 0;
    if (!store(event, &offset)) return false;
    auto after = std::upper_bound(
        order_.begin(), order_.end(), event.time, [this](uint32_t time, uint32_t at) {
            return time < reinterpret_cast<const clap_event_header_t*>(&room_[at])->time;
        });
    order_.insert(after, offset);
    return true;
}

bool EventList::append(const clap_event_header_t& event) {
    uint32_t offset = 0;
    if (!store(event, &offset)) return false;
    order_.push_back(offset);
    return true;
}

const clap_event_header_t* EventList::at(size_t index) const {
    if (index >= order_.size()) return nullptr;
    return reinterpret_cast<const clap_event_header_t*>(&room_[order_[index]]);
}

void EventList::clear() {
    order_.clear();
    used_ = 0;
}

bool EventList::paramValue(clap_id id, double value, uint32_t time, void* cookie) {
    auto e = made<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE, time);
    e.param_id = id;
    e.cookie = cookie;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = value;
    return add(e.header);
}

bool EventList::paramMod(clap_id id, double amount, uint32_t time, void* cookie) {
    auto e = made<clap_event_param_mod_t>(CLAP_EVENT_PARAM_MOD, time);
    e.param_id = id;
    e.cookie = cookie;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.amount = amount;
    return add(e.header);
}

bool EventList::note(uint16_t type, int16_t key, int16_t channel, double velocity, uint32_t time,
                     int16_t port, int32_t noteId) {
    auto e = made<clap_event_note_t>(type, time);
    e.note_id = noteId;
    e.port_index = port;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    return add(e.header);
}

bool EventList::midi(uint8_t status, uint8_t data1, uint8_t data2, uint32_t time, uint16_t port) {
    auto e = made<clap_event_midi_t>(CLAP_EVENT_MIDI, time);
    e.port_index = port;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return add(e.header);
}

bool EventList::transport(const clap_event_transport_t& transport, uint32_t time) {
    clap_event_transport_t e = transport;
    e.header.size = sizeof e;
    e.header.time = time;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = CLAP_EVENT_TRANSPORT;
    return add(e.header);
}

std::vector<EventList::ParamEvent> EventList::paramEvents() const {
    std::vector<ParamEvent> out;
    for (size_t i = 0; i < size(); ++i) {
        const clap_event_header_t* h = at(i);
        if (h->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
        if (h->type == CLAP_EVENT_PARAM_VALUE && h->size >= sizeof(clap_event_param_value_t)) {
            const auto* e = reinterpret_cast<const clap_event_param_value_t*>(h);
            out.push_back({h->type, e->param_id, e->value, h->time});
        } else if ((h->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                    h->type == CLAP_EVENT_PARAM_GESTURE_END) &&
                   h->size >= sizeof(clap_event_param_gesture_t)) {
            const auto* e = reinterpret_cast<const clap_event_param_gesture_t*>(h);
            out.push_back({h->type, e->param_id, 0.0, h->time});
        }
    }
    return out;
}

InputStream::InputStream(std::vector<uint8_t> bytes, StreamShape shape)
    : bytes_(std::move(bytes)), shape_(shape) {
    stream_.ctx = this;
    stream_.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
        auto* self = static_cast<InputStream*>(s->ctx);
        ++self->calls_;
        if (self->shape_.errorAfter >= 0 &&
            self->position_ >= static_cast<uint64_t>(self->shape_.errorAfter))
            return -1;
        uint64_t n = std::min<uint64_t>(size, self->bytes_.size() - self->position_);
        if (self->shape_.perCall) n = std::min(n, self->shape_.perCall);
        if (self->shape_.errorAfter >= 0)
            n = std::min<uint64_t>(n, self->shape_.errorAfter - self->position_);
        if (n && buffer) std::memcpy(buffer, self->bytes_.data() + self->position_, n);
        if (!buffer) n = 0;
        self->position_ += n;
        return static_cast<int64_t>(n);
    };
}

OutputStream::OutputStream(StreamShape shape) : shape_(shape) {
    stream_.ctx = this;
    stream_.write = [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
        auto* self = static_cast<OutputStream*>(s->ctx);
        ++self->calls_;
        if (self->shape_.errorAfter >= 0 &&
            self->bytes_.size() >= static_cast<uint64_t>(self->shape_.errorAfter))
            return -1;
        uint64_t n = size;
        if (self->shape_.perCall) n = std::min(n, self->shape_.perCall);
        if (self->shape_.errorAfter >= 0)
            n = std::min<uint64_t>(n, self->shape_.errorAfter - self->bytes_.size());
        if (!buffer) return n ? -1 : 0;
        const auto* from = static_cast<const uint8_t*>(buffer);
        self->bytes_.insert(self->bytes_.end(), from, from + n);
        return static_cast<int64_t>(n);
    };
}

}  // namespace claphost
