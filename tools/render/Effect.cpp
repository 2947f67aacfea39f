#include "Effect.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "ClapModule.h"
#include "Failure.h"
#include "PluginHost.h"
#include "Vst3Plugin.h"

namespace render {

namespace {

class Vst2Effect : public Effect {
public:
    explicit Vst2Effect(std::unique_ptr<vsthost::Plugin> plugin)
        : plugin_(std::move(plugin)), replacing_((plugin_->flags() & effFlagsCanReplacing) != 0) {}

    int32_t inputs() override { return plugin_->numInputs(); }
    int32_t outputs() override { return plugin_->numOutputs(); }
    void begin() override {
        plugin_->resume();
        plugin_->startProcess();
    }
    void end() override {
        plugin_->stopProcess();
        plugin_->suspend();
    }
    void process(float** inputs, float** outputs, int32_t frames,
                 const VstTimeInfo* time) override {
        plugin_->timeInfoAvailable = time != nullptr;
        if (time) plugin_->timeInfo = *time;
        if (replacing_) {
            plugin_->processReplacing(inputs, outputs, frames);
        } else {
            for (int32_t j = 0; j < plugin_->numOutputs(); ++j)
                std::fill_n(outputs[j], frames, 0.0f);
            plugin_->process(inputs, outputs, frames);
        }
    }
    std::string effectName() override { return plugin_->effectName(); }
    int32_t program() override { return plugin_->program(); }
    std::string programName() override { return plugin_->programName(); }
    std::vector<std::string> programNames() override { return render::programNames(*plugin_); }
    void printListing(const std::string& path, std::FILE* out) override {
        render::printListing(*plugin_, path, out);
    }
    SavedPrograms save(const std::string& presetPath, const std::string& bankPath) override {
        if (isVstPresetPath(presetPath))
            throw Failure(
                kExitProgramFile,
                presetPath + ": a VST 2 plug-in's presets are .fxp files, not .vstpreset");
        return SavedPrograms(*plugin_, presetPath, bankPath);
    }

private:
    std::unique_ptr<vsthost::Plugin> plugin_;
    const bool replacing_;
};

bool isFolder(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

}  // namespace

bool isVstPresetPath(const std::string& path) {
    const std::string suffix = ".vstpreset";
    if (path.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), path.end() - suffix.size(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

std::unique_ptr<Effect> openEffect(const std::string& path, float rate, int32_t block,
                                   const PluginSettings& settings) {
    if (isFolder(path) || vst3host::isVst3Path(path))
        return openVst3Effect(path, rate, block, settings);
    if (claphost::isClapPath(path)) return openClapEffect(path, rate, block, settings);
    std::unique_ptr<vsthost::Plugin> plugin;
    try {
        plugin = loadPlugin(path);
    } catch (const Failure& f) {
        // A VST 3 module or a CLAP library given by a name of no format has only its own entry.
        if (f.code() == kExitPluginEntry && vst3host::Module::load(path, nullptr))
            return openVst3Effect(path, rate, block, settings);
        if (f.code() == kExitPluginEntry && claphost::Module::load(path, nullptr))
            return openClapEffect(path, rate, block, settings);
        throw;
    }
    if (isVstPresetPath(settings.preset))
        throw Failure(kExitProgramFile, settings.preset +
                                            ": a VST 2 plug-in's presets are .fxp files, not "
                                            ".vstpreset");
    setUp(*plugin, rate, block, settings);
    return std::make_unique<Vst2Effect>(std::move(plugin));
}

}  // namespace render
