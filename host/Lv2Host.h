// A small LV2 host for the tests and the benchmark: URIDs mapped in the host, the event buffer a
// host fills before each run (MIDI and time:Position objects, typed as Debian's jalv and Ardour
// send them), and the built LV2 shared object loaded through lv2_descriptor.
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Library.h"

namespace lv2host {

class UridMap {
public:
    UridMap();
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;
    LV2_URID map(const char* uri);
    LV2_URID_Map* feature() { return &map_; }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    std::map<std::string, LV2_URID> ids_;
    LV2_URID_Map map_;
};

// Where the host's transport stands, as a time:Position says it.
struct Position {
    int64_t frame = 0;
    float speed = 1.0f;
    int64_t bar = 0;  // from 0
    float barBeat = 0.0f;
    int32_t beatUnit = 4;
    float beatsPerBar = 4.0f;
    float beatsPerMinute = 120.0f;
};

// One run's atom:Sequence; the forge keeps its size as events are written. Writing into it
// allocates nothing.
class EventBuffer {
public:
    explicit EventBuffer(UridMap& map, uint32_t capacity = 1 << 16);
    EventBuffer(const EventBuffer&) = delete;
    EventBuffer& operator=(const EventBuffer&) = delete;
    void clear();  // an empty sequence, for the next run
    void midi(int64_t frame, std::initializer_list<uint8_t> bytes);
    void position(int64_t frame, const Position& p);
    // A position that says only where the transport stands in beats, nothing of bars.
    void beatPosition(int64_t frame, double beat, float beatsPerMinute);
    // A position of the properties given, each as an atom:Double, whatever it holds.
    enum class Key { frame, speed, bar, barBeat, beat, beatUnit, beatsPerBar, beatsPerMinute };
    void position(int64_t frame, std::initializer_list<std::pair<Key, double>> properties);
    // Any atom at the frame: its type and body as they are.
    void raw(int64_t frame, LV2_URID type, const void* body, uint32_t size);
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(buffer_.data()); }
    // The sequence as written so far, copied to offset bytes past an 8-byte boundary, as a host
    // that does not align its buffers hands it over; it stays until the next call. Allocates.
    const void* misaligned(size_t offset);

private:
    std::vector<uint64_t> buffer_;  // aligned for atoms
    std::vector<uint64_t> misaligned_;
    LV2_Atom_Forge forge_;
    LV2_Atom_Forge_Frame frame_;
    LV2_URID position_, frameKey_, speed_, bar_, barBeat_, beat_, beatUnit_, beatsPerBar_, bpm_;
    LV2_URID midiEvent_;
};

// What the host offers at instantiation.
class Features {
public:
    // withMap: urid:map; maxBlock > 0: options:options with it as buf-size:maxBlockLength.
    Features(UridMap& map, bool withMap, int32_t maxBlock = 0);
    Features(const Features&) = delete;
    Features& operator=(const Features&) = delete;
    const LV2_Feature* const* list() const { return list_.data(); }

private:
    int32_t maxBlock_;
    LV2_Options_Option options_[2];
    LV2_Feature mapFeature_, optionsFeature_;
    std::vector<const LV2_Feature*> list_;
};

// The built LV2 shared object, opened as a host opens it: its plug-ins' descriptors by index.
class Library : public pluginhost::DescriptorLibrary<LV2_Descriptor> {
public:
    explicit Library(const std::string& path) : DescriptorLibrary(path, "lv2_descriptor") {}
};

// One instance: instantiated, and cleaned up when the object goes.
class Instance {
public:
    Instance(const LV2_Descriptor* descriptor, double rate, const Features& features,
             const std::string& bundle);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool valid() const { return handle_ != nullptr; }
    void connect(uint32_t port, void* data) { d_->connect_port(handle_, port, data); }
    void activate() { d_->activate(handle_); }
    void run(uint32_t frames) { d_->run(handle_, frames); }
    void deactivate() { d_->deactivate(handle_); }

private:
    const LV2_Descriptor* d_;
    LV2_Handle handle_ = nullptr;
};

}  // namespace lv2host
