// The renderer's CLAP path: the library through the host library's claphost::Plugin, set up
// before playing in the VST 2 path's order (program, preset, parameters), all of it on the main
// thread while inactive, then activated at the rate with blocks of 1 to the largest block.
//
// Programs are the presets the library's preset-discovery factory tells of, selected through the
// plug-in's preset-load; a preset file is the plug-in's state as its state extension saves it.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "ClapHost.h"
#include "Effect.h"
#include "Failure.h"
#include "PluginHost.h"

namespace render {

namespace {

bool isNumber(const std::string& s) {
    return !s.empty() && s.size() <= 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), s.end() - suffix.size(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// A program file of another format, by its name.
bool otherFormatsFile(const std::string& path) {
    return endsWith(path, ".fxp") || endsWith(path, ".fxb") || isVstPresetPath(path);
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

class ClapEffect : public Effect {
public:
    explicit ClapEffect(std::unique_ptr<claphost::Plugin> plugin)
        : plugin_(std::move(plugin)), presets_(claphost::discoverPresets(plugin_->module())) {
        // Ours among its presets: those of other plug-ins in the same library are not its.
        presets_.erase(std::remove_if(presets_.begin(), presets_.end(),
                                      [&](const claphost::Preset& p) {
                                          return !p.pluginIds.empty() &&
                                                 std::find(p.pluginIds.begin(), p.pluginIds.end(),
                                                           plugin_->descriptor().id) ==
                                                     p.pluginIds.end();
                                      }),
                       presets_.end());
    }

    void setUp(float rate, int32_t block, const PluginSettings& settings);

    int32_t inputs() override { return static_cast<int32_t>(plugin_->mainChannels(true)); }
    int32_t outputs() override { return static_cast<int32_t>(plugin_->mainChannels(false)); }
    void begin() override {
        if (!plugin_->startProcessing())
            throw Failure(kExitPluginEffect,
                          plugin_->module().path() + ": start_processing failed");
    }
    void end() override { plugin_->stopProcessing(); }
    void process(float** inputs, float** outputs, int32_t frames,
                 const VstTimeInfo* time) override {
        plugin_->setTransport(time);
        plugin_->process(inputs, outputs, static_cast<uint32_t>(frames));
    }
    std::string effectName() override { return plugin_->descriptor().name; }
    // The preset loaded last; a plug-in starts on its first.
    int32_t program() override { return std::max(program_, 0); }
    std::string programName() override {
        return presets_.empty() ? std::string() : presets_[program()].name;
    }
    std::vector<std::string> programNames() override {
        std::vector<std::string> names;
        for (const claphost::Preset& p : presets_) names.push_back(p.name);
        return names;
    }
    void printListing(const std::string& path, std::FILE* out) override;
    SavedPrograms save(const std::string& presetPath, const std::string& bankPath) override;

private:
    const clap_param_info_t& findParameter(const std::string& key);

    std::unique_ptr<claphost::Plugin> plugin_;
    std::vector<claphost::Preset> presets_;
    std::vector<clap_param_info_t> parameters_;  // read once, in the plug-in's order
    int32_t program_ = -1;
};

const clap_param_info_t& ClapEffect::findParameter(const std::string& key) {
    if (isNumber(key)) {
        const unsigned long long id = std::stoull(key);
        for (const clap_param_info_t& p : parameters_)
            if (p.id == id) return p;
        throw Failure(kExitUnknownName, "--set " + key + ": no parameter of that id");
    }
    const int32_t index =
        findIndex("--set", "parameter", static_cast<int32_t>(parameters_.size()), key,
                  [&](int32_t i) { return std::string(parameters_[i].name); });
    return parameters_[index];
}

void ClapEffect::setUp(float rate, int32_t block, const PluginSettings& settings) {
    if (!settings.bank.empty())
        throw Failure(kExitProgramFile, settings.bank + ": a CLAP plug-in has no banks");
    for (uint32_t i = 0; i < plugin_->parameterCount(); ++i)
        if (const auto info = plugin_->parameterInfo(i)) parameters_.push_back(*info);

    // Every name and file is resolved before anything is applied.
    const std::vector<std::string> names = programNames();
    int32_t program = -1;
    if (!settings.program.empty()) {
        if (names.empty())
            throw Failure(kExitUnknownName, "--program " + settings.program +
                                                ": the plug-in's library offers no presets");
        program = findIndex("--program", "program", static_cast<int32_t>(names.size()),
                            settings.program, [&](int32_t p) { return names[p]; });
    }
    std::optional<std::vector<uint8_t>> state;
    if (!settings.preset.empty()) {
        if (otherFormatsFile(settings.preset))
            throw Failure(kExitProgramFile, settings.preset +
                                                ": a CLAP plug-in's preset is its state, not an "
                                                ".fxp, .fxb or .vstpreset file");
        state = readProgramFile(settings.preset);
    }
    std::vector<std::pair<const clap_param_info_t*, double>> values;
    for (const ParameterSetting& s : settings.parameters) {
        const clap_param_info_t& p = findParameter(s.key);
        if (p.flags & CLAP_PARAM_IS_READONLY)
            throw Failure(kExitUnknownName, "--set " + s.key + ": " + p.name + " is read-only");
        // From 0 to 1 over the parameter's range, as a host's generic control gives it.
        values.push_back(
            {&p, p.min_value + static_cast<double>(s.value) * (p.max_value - p.min_value)});
    }

    if (program >= 0) {
        if (!plugin_->loadPreset(presets_[program]))
            throw Failure(kExitProgramFile, "--program " + settings.program + ": the plug-in " +
                                                "could not load its preset \"" + names[program] +
                                                "\"");
        program_ = program;
    }
    if (state && !plugin_->loadState(*state))
        throw Failure(kExitProgramFile, settings.preset + ": the plug-in refused it as its state");
    for (const auto& [p, value] : values) plugin_->setParameter(p->id, value);
    if (!values.empty() && !plugin_->flush())
        throw Failure(kExitPluginEffect, plugin_->module().path() + ": params.flush failed");

    std::string error;
    if (!plugin_->activate(rate, 1, static_cast<uint32_t>(block), &error))
        throw Failure(kExitPluginEffect, plugin_->module().path() + ": " + error);
}

void ClapEffect::printListing(const std::string& path, std::FILE* out) {
    const claphost::Descriptor& d = plugin_->descriptor();
    std::fprintf(out, "Plug-in     %s\n", path.c_str());
    std::fprintf(out, "name        %s\n", d.name.c_str());
    std::fprintf(out, "vendor      %s\n", d.vendor.c_str());
    std::fprintf(out, "version     %s\n", d.version.c_str());
    std::fprintf(out, "CLAP id     %s\n", d.id.c_str());
    std::fprintf(out, "features    %s\n", joined(d.features).c_str());
    std::fprintf(out, "CLAP version %u.%u.%u\n", d.clapVersion.major, d.clapVersion.minor,
                 d.clapVersion.revision);
    std::fprintf(out, "inputs      %d\n", inputs());
    std::fprintf(out, "outputs     %d\n", outputs());

    const std::vector<std::string> names = programNames();
    std::fprintf(out, "\nPrograms (%zu, * current)\n", names.size());
    for (size_t p = 0; p < names.size(); ++p)
        std::fprintf(out, "%c %3zu  %s\n", static_cast<int32_t>(p) == program() ? '*' : ' ', p,
                     names[p].c_str());

    struct Row {
        std::string id, name, value, display, range;
    };
    std::vector<Row> rows;
    size_t nameWidth = 4, displayWidth = 7;
    for (const clap_param_info_t& p : parameters_) {
        const double v = plugin_->parameter(p.id).value_or(p.default_value);
        char value[32], range[64];
        std::snprintf(value, sizeof value, "%.6f", v);
        std::snprintf(range, sizeof range, "%g to %g%s", p.min_value, p.max_value,
                      p.flags & CLAP_PARAM_IS_READONLY ? ", read-only" : "");
        rows.push_back({std::to_string(p.id), trimmed(p.name), value,
                        trimmed(plugin_->valueText(p.id, v).value_or("")), range});
        nameWidth = std::max(nameWidth, rows.back().name.size());
        displayWidth = std::max(displayWidth, rows.back().display.size());
    }
    std::fprintf(out, "\nParameters (%zu)\n", rows.size());
    auto row = [&](const Row& r) {
        std::string line = r.id;
        line.insert(0, 10 - std::min<size_t>(10, line.size()), ' ');
        line += "  " + r.name + std::string(nameWidth - r.name.size(), ' ');
        line += "  " + std::string(9 - std::min<size_t>(9, r.value.size()), ' ') + r.value;
        line += "  " + r.display + std::string(displayWidth - r.display.size(), ' ');
        line += "  " + r.range;
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", line.c_str());
    };
    row({"id", "name", "value", "display", "range"});
    for (const Row& r : rows) row(r);
}

SavedPrograms ClapEffect::save(const std::string& presetPath, const std::string& bankPath) {
    if (!bankPath.empty())
        throw Failure(kExitProgramFile, bankPath + ": a CLAP plug-in has no banks");
    SavedPrograms saved;
    if (presetPath.empty()) return saved;
    if (otherFormatsFile(presetPath))
        throw Failure(kExitProgramFile, presetPath +
                                            ": a CLAP plug-in's preset is its state, not an "
                                            ".fxp, .fxb or .vstpreset file");
    std::vector<uint8_t> state;
    if (!plugin_->saveState(&state))
        throw Failure(kExitOutput, presetPath + ": cannot write: the plug-in gave no state");
    const std::string name = programName();
    saved.add(presetPath, state,
              presetPath + ": " + (name.empty() ? "the plug-in's" : "program \"" + name + "\",") +
                  " " + std::to_string(state.size()) + " bytes of state");
    return saved;
}

}  // namespace

std::unique_ptr<Effect> openClapEffect(const std::string& path, float rate, int32_t block,
                                       const PluginSettings& settings) {
    std::string error;
    claphost::LoadFailure why = claphost::LoadFailure::none;
    auto plugin = claphost::Plugin::load(path, &error, &why);
    if (!plugin) {
        switch (why) {
            case claphost::LoadFailure::notFound:
            case claphost::LoadFailure::cannotLoad: throw Failure(kExitPluginLoad, error);
            case claphost::LoadFailure::noEntry: throw Failure(kExitPluginEntry, error);
            default: throw Failure(kExitPluginEffect, error);
        }
    }
    auto effect = std::make_unique<ClapEffect>(std::move(plugin));
    effect->setUp(rate, block, settings);
    return effect;
}

}  // namespace render
