#include "Lv2Rig.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>

#include <cmath>
#include <cstring>

#include "FloatControl.h"
#include "Scenarios.h"

namespace torture {

namespace {

// Written into every output sample before a run: a value no effect produces from normal input.
constexpr float kUnwritten = -12345.25f;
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

}  // namespace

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
            p.takesPosition = p.kind == Lv2Port::Kind::atom && p.input &&
                              lilv_port_supports_event(plugin, port, position);
            p.minimum = std::isnan(minimum[i]) ? 0.0f : minimum[i];
            p.maximum = std::isnan(maximum[i]) ? 1.0f : maximum[i];
            p.defaultValue = std::isnan(defaults[i]) ? p.minimum : defaults[i];
            info->ports.push_back(p);
        }
        for (LilvNode* node : {audio, control, atom, input, optional, position})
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

std::unique_ptr<Lv2Rig> Lv2Rig::load(const Lv2Info& info, Report& report, double rate,
                                     int32_t maxBlock) {
    std::unique_ptr<Lv2Rig> rig(new Lv2Rig(info, rate, maxBlock));
    if (!rig->library_.error().empty()) {
        report.fail("cannot load " + info.binary + ": " + rig->library_.error());
        return nullptr;
    }
    const LV2_Descriptor* descriptor = nullptr;
    for (uint32_t i = 0; (descriptor = rig->library_.descriptor(i)); ++i)
        if (descriptor->URI && info.uri == descriptor->URI) break;
    if (!descriptor) {
        report.fail(info.binary + " has no descriptor of <" + info.uri + ">");
        return nullptr;
    }
    rig->instance_.reset(
        new lv2host::Instance(descriptor, rate, rig->features_, info.bundle + "/"));
    if (!rig->instance_->valid()) {
        report.fail("instantiate refused at " + str(rate) + " Hz");
        return nullptr;
    }
    return rig;
}

Lv2Rig::Lv2Rig(const Lv2Info& info, double rate, int32_t maxBlock)
    : info_(info), rate_(rate), features_(map_, true, maxBlock), library_(info.binary) {}

Lv2Rig::~Lv2Rig() {
    if (active_) deactivate();
    instance_.reset();  // cleanup, while the buffers still stand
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
    if (buffers_.controls.empty()) allocate(buffers_);
    connect(buffers_, optionalToo);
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

float* Lv2Rig::control(const std::string& symbol) {
    for (const Lv2Port& p : info_.ports)
        if (p.symbol == symbol && p.kind == Lv2Port::Kind::control && p.input)
            return &buffers_.controls[p.index];
    return nullptr;
}

void Lv2Rig::controlsToDefaults() {
    for (const Lv2Port& p : info_.ports)
        if (p.kind == Lv2Port::Kind::control && p.input)
            buffers_.controls[p.index] = p.defaultValue;
}

std::vector<lv2host::EventBuffer*> Lv2Rig::atomInputs() {
    std::vector<lv2host::EventBuffer*> list;
    for (const auto& b : buffers_.atoms)
        if (b) list.push_back(b.get());
    return list;
}

Block Lv2Rig::run(uint32_t frames, const Signal& signal) {
    const uint32_t n = std::min(frames, kLongestRun);
    for (const Lv2Port& p : info_.ports) {
        std::vector<float>& a = buffers_.audio[p.index];
        if (a.empty()) continue;
        for (uint32_t i = 0; i < n; ++i)
            a[i] = p.input ? signal(static_cast<int>(p.index), frame_ + i) : kUnwritten;
    }
    for (const Lv2Port& p : info_.ports) {
        std::vector<uint64_t>& out = buffers_.atomOutputs[p.index];
        if (out.empty()) continue;
        // An output sequence says how much room it has.
        LV2_Atom room{static_cast<uint32_t>(out.size() * sizeof(uint64_t) - sizeof(LV2_Atom)),
                      map_.map(LV2_ATOM__Chunk)};
        std::memcpy(out.data(), &room, sizeof room);
    }
    if (playing_) {
        const double beats = static_cast<double>(frame_) / rate_ * tempo_ / 60.0;
        lv2host::Position at;
        at.frame = frame_;
        at.bar = static_cast<int64_t>(std::floor(beats / 4.0));
        at.barBeat = static_cast<float>(beats - 4.0 * static_cast<double>(at.bar));
        at.beatsPerMinute = static_cast<float>(tempo_);
        for (const Lv2Port& p : info_.ports)
            if (p.takesPosition) buffers_.atoms[p.index]->position(0, at);
    }
    const uint64_t controlWord = vsthost::floatControlWord();
    instance_->run(frames);
    Block block;
    block.controlWordKept = vsthost::floatControlWord() == controlWord;
    for (const Lv2Port& p : info_.ports) {
        if (p.input) continue;
        if (p.kind == Lv2Port::Kind::control) {
            if (!std::isfinite(buffers_.controls[p.index])) block.finite = false;
            continue;
        }
        const std::vector<float>& a = buffers_.audio[p.index];
        if (p.kind != Lv2Port::Kind::audio) continue;
        for (uint32_t i = 0; i < n; ++i) {
            if (a[i] == kUnwritten)
                block.written = false;
            else if (!std::isfinite(a[i]))
                block.finite = false;
            else
                block.peak = std::max(block.peak, std::fabs(a[i]));
        }
    }
    for (auto& b : buffers_.atoms)
        if (b) b->clear();
    frame_ += n;
    return block;
}

Block Lv2Rig::runs(int count, uint32_t frames, const Signal& signal) {
    Block last;
    for (int k = 0; k < count; ++k) {
        last = run(frames, signal);
        if (!last.ok()) return last;
    }
    return last;
}

}  // namespace torture
