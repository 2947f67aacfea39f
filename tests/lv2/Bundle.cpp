#include "Bundle.h"

#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace lv2test {

namespace {

struct Node {
    explicit Node(LilvNode* n) : node(n) {}
    ~Node() { lilv_node_free(node); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    LilvNode* node;
};

}  // namespace

Bundle::Bundle(const std::string& bundlePath, const std::string& uri, lv2host::UridMap& map)
    : world_(lilv_world_new()), map_(map) {
    const Node bundle(lilv_new_file_uri(world_, nullptr, (bundlePath + "/").c_str()));
    lilv_world_load_bundle(world_, bundle.node);
    const Node plugin(lilv_new_uri(world_, uri.c_str()));
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), plugin.node);
}

Bundle::~Bundle() { lilv_world_free(world_); }

uint32_t Bundle::ports() const { return plugin_ ? lilv_plugin_get_num_ports(plugin_) : 0; }

namespace {

enum class Bound { minimum, maximum, defaultValue };

float range(const LilvPlugin* plugin, uint32_t ports, uint32_t port, Bound which) {
    std::vector<float> values[3] = {std::vector<float>(ports, std::nanf("")),
                                    std::vector<float>(ports, std::nanf("")),
                                    std::vector<float>(ports, std::nanf(""))};
    lilv_plugin_get_port_ranges_float(plugin, values[0].data(), values[1].data(), values[2].data());
    return port < ports ? values[static_cast<int>(which)][port] : std::nanf("");
}

}  // namespace

float Bundle::defaultValue(uint32_t port) const {
    return range(plugin_, ports(), port, Bound::defaultValue);
}
float Bundle::minimum(uint32_t port) const { return range(plugin_, ports(), port, Bound::minimum); }
float Bundle::maximum(uint32_t port) const { return range(plugin_, ports(), port, Bound::maximum); }

int32_t Bundle::portOf(const std::string& symbol) const {
    const Node s(lilv_new_string(world_, symbol.c_str()));
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin_, s.node);
    return port ? static_cast<int32_t>(lilv_port_get_index(plugin_, port)) : -1;
}

std::vector<std::string> Bundle::scalePointLabels(uint32_t port) const {
    std::vector<std::pair<float, std::string>> points;
    const LilvPort* p = plugin_ ? lilv_plugin_get_port_by_index(plugin_, port) : nullptr;
    LilvScalePoints* all = p ? lilv_port_get_scale_points(plugin_, p) : nullptr;
    if (!all) return {};
    LILV_FOREACH(scale_points, i, all) {
        const LilvScalePoint* point = lilv_scale_points_get(all, i);
        points.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(point)),
                            lilv_node_as_string(lilv_scale_point_get_label(point)));
    }
    lilv_scale_points_free(all);
    std::sort(points.begin(), points.end());
    std::vector<std::string> labels;
    for (const auto& point : points) labels.push_back(point.second);
    return labels;
}

std::vector<std::string> Bundle::uis() const {
    std::vector<std::string> uris;
    LilvUIs* all = plugin_ ? lilv_plugin_get_uis(plugin_) : nullptr;
    if (!all) return uris;
    LILV_FOREACH(uis, i, all) {
        uris.push_back(lilv_node_as_uri(lilv_ui_get_uri(lilv_uis_get(all, i))));
    }
    lilv_uis_free(all);
    return uris;
}

std::vector<std::string> Bundle::presets() const {
    std::vector<std::string> uris;
    const Node presetClass(lilv_new_uri(world_, LV2_PRESETS__Preset));
    LilvNodes* related = lilv_plugin_get_related(plugin_, presetClass.node);
    LILV_FOREACH(nodes, i, related)
    uris.push_back(lilv_node_as_uri(lilv_nodes_get(related, i)));
    lilv_nodes_free(related);
    return uris;
}

std::map<std::string, float> Bundle::presetValues(const std::string& presetUri) const {
    std::map<std::string, float> values;
    const Node preset(lilv_new_uri(world_, presetUri.c_str()));
    lilv_world_load_resource(world_, preset.node);
    LilvState* state = lilv_state_new_from_world(world_, map_.feature(), preset.node);
    if (!state) return values;
    struct Sink {
        std::map<std::string, float>* values;
        LV2_URID atomFloat, atomDouble;
    } sink{&values, map_.map(LV2_ATOM__Float), map_.map(LV2_ATOM__Double)};
    lilv_state_emit_port_values(
        state,
        [](const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
            auto* s = static_cast<Sink*>(user);
            if (type == s->atomFloat && size == sizeof(float))
                (*s->values)[symbol] = *static_cast<const float*>(value);
            else if (type == s->atomDouble && size == sizeof(double))
                (*s->values)[symbol] = static_cast<float>(*static_cast<const double*>(value));
        },
        &sink);
    lilv_state_free(state);
    return values;
}

std::string Bundle::presetLabel(const std::string& presetUri) const {
    const Node preset(lilv_new_uri(world_, presetUri.c_str()));
    lilv_world_load_resource(world_, preset.node);
    const Node label(lilv_new_uri(world_, "http://www.w3.org/2000/01/rdf-schema#label"));
    LilvNode* name = lilv_world_get(world_, preset.node, label.node, nullptr);
    const std::string text = name ? lilv_node_as_string(name) : "";
    lilv_node_free(name);
    return text;
}

}  // namespace lv2test
