// The renderer's VST 3 path: the bundle through the host library's Vst3Plugin, set up before
// playing in the VST 2 path's order (program, preset, parameters).
#include <algorithm>
#include <cstdint>
#include <optional>

#include "Effect.h"
#include "Failure.h"
#include "PluginHost.h"
#include "Vst3Plugin.h"
#include "VstPresetFile.h"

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

class Vst3Effect : public Effect {
public:
    explicit Vst3Effect(std::unique_ptr<vst3host::Plugin> plugin) : plugin_(std::move(plugin)) {}
    ~Vst3Effect() override { plugin_->stop(); }

    void setUp(float rate, int32_t block, const PluginSettings& settings);

    int32_t inputs() override { return plugin_->mainChannels(vst3::kInput); }
    int32_t outputs() override { return plugin_->mainChannels(vst3::kOutput); }
    // Active and processing since the setup, whose settings reach the processor in calls.
    void begin() override {}
    void end() override { plugin_->stop(); }
    void process(float** inputs, float** outputs, int32_t frames,
                 const VstTimeInfo* time) override {
        plugin_->setTransport(time);
        plugin_->process(inputs, outputs, frames);
        played_ = true;
    }
    std::string effectName() override { return plugin_->classInfo().name; }
    int32_t program() override { return std::max(plugin_->program(), 0); }
    std::string programName() override {
        const std::vector<std::string> names = plugin_->programNames();
        const int32_t p = plugin_->program();
        return p >= 0 && p < static_cast<int32_t>(names.size()) ? names[p] : std::string();
    }
    std::vector<std::string> programNames() override { return plugin_->programNames(); }
    void printListing(const std::string& path, std::FILE* out) override;
    SavedPrograms save(const std::string& presetPath, const std::string& bankPath) override;

private:
    int32_t findParameter(const std::string& key);
    // The settings are the processor's once a block has carried them; a state read without
    // playing first hands them over in a block of silence that nobody hears.
    void settle();

    std::unique_ptr<vst3host::Plugin> plugin_;
    int32_t block_ = 0;
    bool played_ = false;
};

int32_t Vst3Effect::findParameter(const std::string& key) {
    const int32_t count = plugin_->parameterCount();
    if (isNumber(key)) {
        const unsigned long long id = std::stoull(key);
        const int32_t index =
            id <= UINT32_MAX ? plugin_->parameterIndex(static_cast<vst3::ParamID>(id)) : -1;
        if (index >= 0) return index;
        throw Failure(kExitUnknownName, "--set " + key + ": no parameter of that id");
    }
    return findIndex("--set", "parameter", count, key,
                     [&](int32_t i) { return plugin_->parameterTitle(i); });
}

void Vst3Effect::setUp(float rate, int32_t block, const PluginSettings& settings) {
    if (!settings.bank.empty())
        throw Failure(kExitProgramFile,
                      settings.bank + ": a VST 3 plug-in has no banks; its presets are .vstpreset");
    std::string error;
    block_ = block;
    if (!plugin_->prepare(rate, block, &error) || !plugin_->start(&error))
        throw Failure(kExitPluginEffect, plugin_->module().path() + ": " + error);

    // Every name and file is resolved before anything is applied.
    const std::vector<std::string> names = plugin_->programNames();
    const int32_t program =
        settings.program.empty()
            ? -1
            : findIndex("--program", "program", static_cast<int32_t>(names.size()),
                        settings.program, [&](int32_t p) { return names[p]; });
    std::optional<vst3host::VstPreset> preset;
    if (!settings.preset.empty()) {
        if (!isVstPresetPath(settings.preset))
            throw Failure(kExitProgramFile,
                          settings.preset + ": a VST 3 plug-in's presets are .vstpreset files");
        vst3host::VstPreset read;
        if (!vst3host::readVstPreset(readProgramFile(settings.preset), plugin_->classInfo().cid,
                                     &read, &error))
            throw Failure(kExitProgramFile, settings.preset + ": " + error);
        preset = std::move(read);
    }
    std::vector<vst3::ParamID> parameters;
    for (const ParameterSetting& s : settings.parameters) {
        parameters.push_back(plugin_->parameterInfo(findParameter(s.key))->id);
        checkRange(s, 1.0);  // a VST 3 parameter's normalised value
    }

    // A preset's state holds the program as well; without one, the program is selected through
    // its parameter, in a call of no frames of its own, so that a processor that takes the
    // program there takes the parameters after it. The values a controller shows for the program
    // and the parameters set reach the processor with the first block: many plug-ins take
    // nothing from a call of no frames.
    if (preset) {
        if (plugin_->setComponentState(preset->component) != vst3::kResultOk)
            throw Failure(kExitProgramFile,
                          settings.preset + ": the plug-in refused its component state");
        if (preset->controller) plugin_->setControllerState(*preset->controller);
    } else if (program >= 0) {
        if (!plugin_->setProgram(program))
            throw Failure(kExitUnknownName, "--program " + settings.program +
                                                ": the plug-in has no program-change parameter");
        plugin_->flush();
    }
    for (size_t i = 0; i < parameters.size(); ++i)
        plugin_->setParameter(parameters[i], settings.parameters[i].value);
}

void Vst3Effect::printListing(const std::string& path, std::FILE* out) {
    const vst3host::ClassInfo& info = plugin_->classInfo();
    const std::string vendor =
        info.vendor.empty() ? std::string(plugin_->module().factoryInfo().vendor) : info.vendor;
    std::fprintf(out, "Plug-in     %s\n", path.c_str());
    std::fprintf(out, "name        %s\n", info.name.c_str());
    std::fprintf(out, "vendor      %s\n", vendor.c_str());
    std::fprintf(out, "version     %s\n", info.version.c_str());
    std::fprintf(out, "class id    %s\n", vst3host::classIdText(info.cid).c_str());
    std::fprintf(out, "category    %s\n", info.subCategories.c_str());
    std::fprintf(out, "VST version %s\n", info.sdkVersion.c_str());
    std::fprintf(out, "inputs      %d\n", inputs());
    std::fprintf(out, "outputs     %d\n", outputs());

    const std::vector<std::string> names = plugin_->programNames();
    const int32_t current = plugin_->program();
    std::fprintf(out, "\nPrograms (%zu, * current)\n", names.size());
    for (size_t p = 0; p < names.size(); ++p)
        std::fprintf(out, "%c %3zu  %s\n", static_cast<int32_t>(p) == current ? '*' : ' ', p,
                     names[p].c_str());

    struct Row {
        std::string id, name, value, display, units;
    };
    std::vector<Row> rows;
    size_t nameWidth = 4, displayWidth = 7;
    for (int32_t i = 0; i < plugin_->parameterCount(); ++i) {
        const auto p = plugin_->parameterInfo(i);
        if (!p) continue;
        const double v = plugin_->parameter(p->id);
        char value[32];
        std::snprintf(value, sizeof value, "%.6f", v);
        rows.push_back({std::to_string(p->id), trimmed(plugin_->parameterTitle(i)), value,
                        trimmed(plugin_->parameterText(p->id, v)),
                        trimmed(plugin_->parameterUnits(i))});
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
        line += "  " + r.units;
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", line.c_str());
    };
    row({"id", "name", "value", "display", "units"});
    for (const Row& r : rows) row(r);
}

SavedPrograms Vst3Effect::save(const std::string& presetPath, const std::string& bankPath) {
    if (!bankPath.empty())
        throw Failure(kExitProgramFile,
                      bankPath + ": a VST 3 plug-in has no banks; its presets are .vstpreset");
    SavedPrograms saved;
    if (presetPath.empty()) return saved;
    if (!isVstPresetPath(presetPath))
        throw Failure(kExitProgramFile,
                      presetPath + ": a VST 3 plug-in's presets are .vstpreset files");
    saved.addLater(presetPath, [this, presetPath] {
        settle();
        vst3host::VstPreset preset;
        if (!plugin_->componentState(&preset.component))
            throw Failure(kExitOutput, presetPath + ": cannot write: the plug-in gave no state");
        std::vector<uint8_t> controller;
        if (plugin_->controllerState(&controller)) preset.controller = std::move(controller);
        const std::string line = presetPath + ": program \"" + programName() + "\", " +
                                 std::to_string(preset.component.size()) + " bytes of state";
        return std::make_pair(vst3host::vstPresetBytes(plugin_->classInfo().cid, preset), line);
    });
    return saved;
}

void Vst3Effect::settle() {
    if (played_) return;
    std::vector<std::vector<float>> silence(static_cast<size_t>(std::max({inputs(), outputs(), 1})),
                                            std::vector<float>(static_cast<size_t>(block_), 0.0f));
    std::vector<float*> channels;
    for (auto& c : silence) channels.push_back(c.data());
    plugin_->setTransport(nullptr);
    plugin_->process(channels.data(), channels.data(), block_);
    played_ = true;
}

}  // namespace

std::unique_ptr<Effect> openVst3Effect(const std::string& path, float rate, int32_t block,
                                       const PluginSettings& settings) {
    std::string error;
    vst3host::LoadFailure why = vst3host::LoadFailure::none;
    auto plugin = vst3host::Plugin::load(path, &error, &why);
    if (!plugin) {
        switch (why) {
            case vst3host::LoadFailure::notFound:
            case vst3host::LoadFailure::cannotLoad: throw Failure(kExitPluginLoad, error);
            case vst3host::LoadFailure::noEntry: throw Failure(kExitPluginEntry, error);
            default: throw Failure(kExitPluginEffect, error);
        }
    }
    auto effect = std::make_unique<Vst3Effect>(std::move(plugin));
    effect->setUp(rate, block, settings);
    return effect;
}

}  // namespace render
