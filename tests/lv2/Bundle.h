// The built bundle as hosts read it, through Debian's lilv: the plug-in's ports with their
// defaults and named positions, its UIs, and the port values of each preset.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Lv2Host.h"

namespace lv2test {

class Bundle {
public:
    Bundle(const std::string& bundlePath, const std::string& uri, lv2host::UridMap& map);
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    bool found() const { return plugin_ != nullptr; }
    uint32_t ports() const;
    // The port's lv2:default, lv2:minimum and lv2:maximum, NaN where it has none.
    float defaultValue(uint32_t port) const;
    float minimum(uint32_t port) const;
    float maximum(uint32_t port) const;
    // The port of a symbol, or -1.
    int32_t portOf(const std::string& symbol) const;
    // The labels of the port's lv2:scalePoint positions, from the lowest value up.
    std::vector<std::string> scalePointLabels(uint32_t port) const;
    // The URIs of the plug-in's UIs.
    std::vector<std::string> uis() const;
    // The presets' URIs, and the port values (by symbol) that a host applies for one.
    std::vector<std::string> presets() const;
    std::map<std::string, float> presetValues(const std::string& presetUri) const;
    std::string presetLabel(const std::string& presetUri) const;

private:
    LilvWorld* world_;
    const LilvPlugin* plugin_ = nullptr;
    lv2host::UridMap& map_;
};

}  // namespace lv2test
