#include "Lv2Host.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <cstring>

namespace lv2host {

UridMap::UridMap() : map_{this, &UridMap::mapUri} {}

LV2_URID UridMap::map(const char* uri) {
    auto found = ids_.find(uri);
    if (found != ids_.end()) return found->second;
    const LV2_URID id = static_cast<LV2_URID>(ids_.size() + 1);
    ids_.emplace(uri, id);
    return id;
}

LV2_URID UridMap::mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<UridMap*>(handle)->map(uri);
}

EventBuffer::EventBuffer(UridMap& map, uint32_t capacity)
    : buffer_(capacity / sizeof(uint64_t)),
      position_(map.map(LV2_TIME__Position)),
      frameKey_(map.map(LV2_TIME__frame)),
      speed_(map.map(LV2_TIME__speed)),
      bar_(map.map(LV2_TIME__bar)),
      barBeat_(map.map(LV2_TIME__barBeat)),
      beat_(map.map(LV2_TIME__beat)),
      beatUnit_(map.map(LV2_TIME__beatUnit)),
      beatsPerBar_(map.map(LV2_TIME__beatsPerBar)),
      bpm_(map.map(LV2_TIME__beatsPerMinute)),
      midiEvent_(map.map(LV2_MIDI__MidiEvent)) {
    lv2_atom_forge_init(&forge_, map.feature());
    clear();
}

void EventBuffer::clear() {
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(buffer_.data()),
                              buffer_.size() * sizeof(uint64_t));
    lv2_atom_forge_sequence_head(&forge_, &frame_, 0);
}

const void* EventBuffer::misaligned(size_t offset) {
    const size_t size = sizeof(LV2_Atom) + sequence()->atom.size;
    misaligned_.assign((offset + size) / sizeof(uint64_t) + 1, 0);
    auto* at = reinterpret_cast<uint8_t*>(misaligned_.data()) + offset;
    std::memcpy(at, buffer_.data(), size);
    return at;
}

void EventBuffer::midi(int64_t frame, std::initializer_list<uint8_t> bytes) {
    lv2_atom_forge_frame_time(&forge_, frame);
    lv2_atom_forge_atom(&forge_, static_cast<uint32_t>(bytes.size()), midiEvent_);
    lv2_atom_forge_write(&forge_, bytes.begin(), static_cast<uint32_t>(bytes.size()));
}

void EventBuffer::position(int64_t frame, const Position& p) {
    lv2_atom_forge_frame_time(&forge_, frame);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge_, &object, 0, position_);
    lv2_atom_forge_key(&forge_, frameKey_);
    lv2_atom_forge_long(&forge_, p.frame);
    lv2_atom_forge_key(&forge_, speed_);
    lv2_atom_forge_float(&forge_, p.speed);
    lv2_atom_forge_key(&forge_, bar_);
    lv2_atom_forge_long(&forge_, p.bar);
    lv2_atom_forge_key(&forge_, barBeat_);
    lv2_atom_forge_float(&forge_, p.barBeat);
    lv2_atom_forge_key(&forge_, beatUnit_);
    lv2_atom_forge_int(&forge_, p.beatUnit);
    lv2_atom_forge_key(&forge_, beatsPerBar_);
    lv2_atom_forge_float(&forge_, p.beatsPerBar);
    lv2_atom_forge_key(&forge_, bpm_);
    lv2_atom_forge_float(&forge_, p.beatsPerMinute);
    lv2_atom_forge_pop(&forge_, &object);
}

void EventBuffer::beatPosition(int64_t frame, double beat, float beatsPerMinute) {
    lv2_atom_forge_frame_time(&forge_, frame);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge_, &object, 0, position_);
    lv2_atom_forge_key(&forge_, speed_);
    lv2_atom_forge_float(&forge_, 1.0f);
    lv2_atom_forge_key(&forge_, beat_);
    lv2_atom_forge_double(&forge_, beat);
    lv2_atom_forge_key(&forge_, bpm_);
    lv2_atom_forge_float(&forge_, beatsPerMinute);
    lv2_atom_forge_pop(&forge_, &object);
}

void EventBuffer::position(int64_t frame,
                           std::initializer_list<std::pair<Key, double>> properties) {
    const LV2_URID keys[] = {frameKey_, speed_,    bar_,         barBeat_,
                             beat_,     beatUnit_, beatsPerBar_, bpm_};
    lv2_atom_forge_frame_time(&forge_, frame);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge_, &object, 0, position_);
    for (const auto& [key, value] : properties) {
        lv2_atom_forge_key(&forge_, keys[static_cast<int>(key)]);
        lv2_atom_forge_double(&forge_, value);
    }
    lv2_atom_forge_pop(&forge_, &object);
}

void EventBuffer::raw(int64_t frame, LV2_URID type, const void* body, uint32_t size) {
    lv2_atom_forge_frame_time(&forge_, frame);
    lv2_atom_forge_atom(&forge_, size, type);
    lv2_atom_forge_write(&forge_, body, size);
}

Features::Features(UridMap& map, bool withMap, int32_t maxBlock) : maxBlock_(maxBlock) {
    options_[0] = {
        LV2_OPTIONS_INSTANCE,   0,         map.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
        map.map(LV2_ATOM__Int), &maxBlock_};
    options_[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    mapFeature_ = {LV2_URID__map, map.feature()};
    optionsFeature_ = {LV2_OPTIONS__options, options_};
    if (withMap) list_.push_back(&mapFeature_);
    if (maxBlock > 0) list_.push_back(&optionsFeature_);
    list_.push_back(nullptr);
}

Instance::Instance(const LV2_Descriptor* descriptor, double rate, const Features& features,
                   const std::string& bundle)
    : d_(descriptor) {
    if (d_) handle_ = d_->instantiate(d_, rate, bundle.c_str(), features.list());
}

Instance::~Instance() {
    if (handle_) d_->cleanup(handle_);
}

}  // namespace lv2host
