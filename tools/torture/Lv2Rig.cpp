#include "Lv2Rig.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Identity.h"
#include "Scenarios.h"

namespace torture {

namespace {

// Room in every audio buffer: the longest run a scenario asks for.
constexpr uint32_t kLongestRun = 16384;
constexpr size_t kAtomRoom = 1 << 16;

std::string text(const LilvNode* node) { return node ? lilv_node_as_string(node) : ""; }

std::string path(const LilvNode* uri) {
    char* parsed = uri ? lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr) : nullptr;
    std::string p = parsed ? parsed : "";
    lilv_free(parsed);
    return p;
}

// A bar as time:bar's atom:Long holds it: the nearest one it can hold, 0 for NaN.
int64_t longBar(double bar) {
    if (std::isnan(bar)) return 0;
    return static_cast<int64_t>(std::clamp(bar, -9.2e18, 9.2e18));
}

// The bytes of a MIDI message with this status byte.
uint32_t midiLength(uint8_t status) {
    if (status >= 0xC0 && status < 0xE0) return 2;  // program change, channel pressure
    return status < 0xF0 ? 3 : 1;
}

}  // namespace

bool Lv2Info::ours() const { return uri == identity::kLv2Uri; }

bool Lv2Info::find(const std::string& uri, Lv2Info* info, std::string* error) {
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* wanted = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), wanted);
    bool found = plugin != nullptr;
    if (!found) {
        *error = "no LV2 plug-in <" + uri + "> in LV2_PATH or the usual folders";
    } else {
        info->uri = uri;
        LilvNode* name = lilv_plugin_get_name(plugin);
        info->name = text(name);
        lilv_node_free(name);
        info->binary = path(lilv_plugin_get_library_uri(plugin));
        info->bundle = path(lilv_plugin_get_bundle_uri(plugin));
        LilvNodes* features = lilv_plugin_get_required_features(plugin);
        LILV_FOREACH(nodes, i, features)
        info->requiredFeatures.push_back(text(lilv_nodes_get(features, i)));
        lilv_nodes_free(features);

        LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
        LilvNode* optional = lilv_new_uri(world, LV2_CORE__connectionOptional);
        LilvNode* position = lilv_new_uri(world, LV2_TIME__Position);
        LilvNode* midi = lilv_new_uri(world, LV2_MIDI__MidiEvent);
        const uint32_t n = lilv_plugin_get_num_ports(plugin);
        std::vector<float> minimum(n), maximum(n), defaults(n);
        lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
        for (uint32_t i = 0; i < n; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            Lv2Port p;
            p.index = i;
            p.symbol = text(lilv_port_get_symbol(plugin, port));
            if (lilv_port_is_a(plugin, port, audio))
                p.kind = Lv2Port::Kind::audio;
            else if (lilv_port_is_a(plugin, port, control))
                p.kind = Lv2Port::Kind::control;
            else if (lilv_port_is_a(plugin, port, atom))
                p.kind = Lv2Port::Kind::atom;
            p.input = lilv_port_is_a(plugin, port, input);
            p.optional = lilv_port_has_property(plugin, port, optional);
            const bool atomInput = p.kind == Lv2Port::Kind::atom && p.input;
            p.takesPosition = atomInput && lilv_port_supports_event(plugin, port, position);
            p.takesMidi = atomInput && lilv_port_supports_event(plugin, port, midi);
            p.minimum = std::isnan(minimum[i]) ? 0.0f : minimum[i];
            p.maximum = std::isnan(maximum[i]) ? 1.0f : maximum[i];
            p.defaultValue = std::isnan(defaults[i]) ? p.minimum : defaults[i];
            info->ports.push_back(p);
        }
        for (LilvNode* node : {audio, control, atom, input, optional, position, midi})
            lilv_node_free(node);
        if (info->binary.empty()) {
            *error = "<" + uri + "> names no shared object";
            found = false;
        }
    }
    lilv_node_free(wanted);
    lilv_world_free(world);
    return found;
}

std::unique_ptr<Lv2Rig> Lv2Rig::load(const Lv2Info& info, Report& report) {
    auto library = std::make_unique<lv2host::Library>(info.binary);
    if (!library->error().empty()) {
        report.fail("cannot load " + info.binary + ": " + library->error());
        return nullptr;
    }
    const LV2_Descriptor* descriptor = nullptr;
    for (uint32_t i = 0; (descriptor = library->descriptor(i)); ++i)
        if (descriptor->URI && info.uri == descriptor->URI) break;
    if (!descriptor) {
        report.fail(info.binary + " has no descriptor of <" + info.uri + ">");
        return nullptr;
    }
    return std::unique_ptr<Lv2Rig>(new Lv2Rig(info, descriptor, std::move(library)));
}

Lv2Rig::Lv2Rig(const Lv2Info& info, const LV2_Descriptor* descriptor,
               std::unique_ptr<lv2host::Library> library)
    : info_(info), library_(std::move(library)), descriptor_(descriptor) {
    for (const Lv2Port& p : info_.ports) {
        if (p.kind == Lv2Port::Kind::audio) (p.input ? audioIns_ : audioOuts_).push_back(p.index);
        if (p.controlInput()) controls_.push_back(p.index);
    }
    allocate(buffers_);
}

Lv2Rig::~Lv2Rig() {
    if (active_) deactivate();
}

bool Lv2Rig::instantiate(double rate, int32_t maxBlock, Report& report) {
    if (active_) deactivate();
    instance_.reset();  // cleaned up before its features go
    connected_ = false;
    rate_ = rate;
    transport.sampleRate = rate;
    features_ = std::make_unique<lv2host::Features>(map_, true, maxBlock);
    instance_ =
        std::make_unique<lv2host::Instance>(descriptor_, rate, *features_, info_.bundle + "/");
    if (instance_->valid()) return true;
    instance_.reset();
    report.fail("instantiate refused at " + str(rate) + " Hz");
    return false;
}

bool Lv2Rig::prepare(double rate, int32_t maxBlock, Report& report) {
    if (!instantiate(rate, maxBlock, report)) return false;
    connectAll();
    return true;
}

bool Lv2Rig::restore(Report& report) {
    if (!instance_ || rate_ != 44100.0) {
        if (!prepare(44100.0, 512, report)) return false;
    } else if (!connected_) {
        connectAll();
    }
    controlsToDefaults();
    transport = Transport{};
    if (!active_) activate();
    return true;
}

void Lv2Rig::allocate(Buffers& b) {
    b.controls.assign(info_.ports.size(), 0.0f);
    for (const Lv2Port& p : info_.ports) {
        const bool samples = p.kind == Lv2Port::Kind::audio || p.kind == Lv2Port::Kind::other;
        b.audio.emplace_back(samples ? kLongestRun : 0);
        b.atoms.emplace_back(p.kind == Lv2Port::Kind::atom && p.input
                                 ? new lv2host::EventBuffer(map_, kAtomRoom)
                                 : nullptr);
        b.atomOutputs.emplace_back(
            p.kind == Lv2Port::Kind::atom && !p.input ? kAtomRoom / sizeof(uint64_t) : 0);
        b.controls[p.index] = p.defaultValue;
    }
}

void Lv2Rig::connect(Buffers& b, bool optionalToo) {
    for (const Lv2Port& p : info_.ports) {
        if (p.optional && !optionalToo) continue;
        void* data = b.audio[p.index].data();
        if (p.kind == Lv2Port::Kind::control) data = &b.controls[p.index];
        if (b.atoms[p.index]) data = b.atoms[p.index]->sequence();
        if (!b.atomOutputs[p.index].empty()) data = b.atomOutputs[p.index].data();
        instance_->connect(p.index, data);
    }
}

void Lv2Rig::connectAll(bool optionalToo) {
    connect(buffers_, optionalToo);
    connected_ = true;
}

void Lv2Rig::reconnect() {
    Buffers fresh;
    allocate(fresh);
    fresh.controls = buffers_.controls;
    connect(fresh, true);
    beforeAudio_.push_back(buffers_.audio);
    before_.push_back(std::move(buffers_));
    buffers_ = std::move(fresh);
}

bool Lv2Rig::leftAlone() const {
    for (size_t k = 0; k < before_.size(); ++k)
        for (size_t p = 0; p < before_[k].audio.size(); ++p)
            if (before_[k].audio[p].size() &&
                std::memcmp(before_[k].audio[p].data(), beforeAudio_[k][p].data(),
                            before_[k].audio[p].size() * sizeof(float)) != 0)
                return false;
    return true;
}

void Lv2Rig::activate() {
    instance_->activate();
    active_ = true;
}

void Lv2Rig::deactivate() {
    instance_->deactivate();
    active_ = false;
}

void Lv2Rig::setParameter(int32_t index, float value) {
    const Lv2Port& p = info_.ports[controls_[index]];
    buffers_.controls[p.index] =
        static_cast<float>(p.minimum + double(value) * (double(p.maximum) - p.minimum));
}

std::optional<intptr_t> Lv2Rig::sendMidi(const std::vector<MidiMessage>& messages) {
    midi_.insert(midi_.end(), messages.begin(), messages.end());
    return std::nullopt;
}

float* Lv2Rig::control(const std::string& symbol) {
    for (const Lv2Port& p : info_.ports)
        if (p.symbol == symbol && p.controlInput()) return &buffers_.controls[p.index];
    return nullptr;
}

void Lv2Rig::controlsToDefaults() {
    for (const Lv2Port& p : info_.ports)
        if (p.controlInput()) buffers_.controls[p.index] = p.defaultValue;
}

std::vector<lv2host::EventBuffer*> Lv2Rig::atomInputs() {
    std::vector<lv2host::EventBuffer*> list;
    for (const auto& b : buffers_.atoms)
        if (b) list.push_back(b.get());
    return list;
}

size_t Lv2Rig::room(size_t frames) { return std::min<size_t>(frames, kLongestRun); }

void Lv2Rig::tell() {
    if (!transport.known) return;
    const double bar = std::floor(transport.ppq / 4.0);
    lv2host::Position at;
    at.frame = static_cast<int64_t>(transport.samplePos);
    at.speed = transport.playing ? 1.0f : 0.0f;
    at.bar = longBar(bar);
    at.barBeat = static_cast<float>(transport.ppq - 4.0 * bar);
    at.beatsPerMinute = static_cast<float>(transport.tempo);
    for (const Lv2Port& p : info_.ports)
        if (p.takesPosition) buffers_.atoms[p.index]->position(0, at);
}

void Lv2Rig::processBlock(int32_t frames) {
    for (const Lv2Port& p : info_.ports) {
        std::vector<uint64_t>& out = buffers_.atomOutputs[p.index];
        if (out.empty()) continue;
        // An output sequence says how much room it has.
        LV2_Atom room{static_cast<uint32_t>(out.size() * sizeof(uint64_t) - sizeof(LV2_Atom)),
                      map_.map(LV2_ATOM__Chunk)};
        std::memcpy(out.data(), &room, sizeof room);
    }
    // After the position: a sequence's events are in the order of their frames.
    std::stable_sort(midi_.begin(), midi_.end(),
                     [](const MidiMessage& a, const MidiMessage& b) { return a.frame < b.frame; });
    for (const Lv2Port& p : info_.ports) {
        if (!p.takesMidi) continue;
        for (const MidiMessage& m : midi_) {
            const uint8_t bytes[3] = {m.status, m.data1, m.data2};
            buffers_.atoms[p.index]->raw(m.frame, map_.map(LV2_MIDI__MidiEvent), bytes,
                                         midiLength(m.status));
        }
    }
    midi_.clear();
    instance_->run(static_cast<uint32_t>(std::max(frames, 0)));
    for (auto& b : buffers_.atoms)
        if (b) b->clear();
}

bool Lv2Rig::readoutsFinite() const {
    for (const Lv2Port& p : info_.ports)
        if (p.kind == Lv2Port::Kind::control && !p.input &&
            !std::isfinite(buffers_.controls[p.index]))
            return false;
    return true;
}

namespace {

class Lv2Format : public Format {
public:
    Lv2Format() : Format("lv2-") {}

    std::unique_ptr<Subject> find(const std::string& uri, int, int* status) const override {
        Lv2Info info;
        std::string error;
        if (!Lv2Info::find(uri, &info, &error)) {
            *status = cannotRun(error);
            return nullptr;
        }
        int audio = 0, controls = 0, atoms = 0;
        for (const Lv2Port& p : info.ports) {
            audio += p.kind == Lv2Port::Kind::audio;
            controls += p.kind == Lv2Port::Kind::control;
            atoms += p.kind == Lv2Port::Kind::atom;
        }
        std::printf("# %s <%s>: %d audio, %d control and %d atom ports%s\n", info.name.c_str(),
                    info.uri.c_str(), audio, controls, atoms, info.ours() ? " (ours)" : "");
        return std::make_unique<Lv2Subject>(info);
    }
};

}  // namespace

const Format& lv2Format() {
    static const Lv2Format format;
    return format;
}

}  // namespace torture
