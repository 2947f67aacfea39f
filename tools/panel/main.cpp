// brakvane-panel [--program N] [--set NAME=VALUE]... OUT.png
//
// Creates the effect in-process, selects the program, sets the parameters in the order given,
// opens the editor without a window, lets it draw once and writes what it drew.
#include <png.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AEffGUIEditor.h"
#include "CFrame.h"
#include "InProcessHost.h"
#include "MyVst.h"

namespace {

// The parameters by the names of their enumerators, in index order, without the k.
const char* const kParameterNames[] = {
    "Freq",          "Q",          "Sens",
    "FreqAlt",       "BitCrush",   "ModSource",
    "FilterType",    "Sync",       "LfoRateMultiple",
    "Beat",          "ReverseEnv", "Attack",
    "Release",       "Volume",     "MidiActivity",
    "MidiNoteRange", "LfoEffect",  "LfoRate",
    "EnvelopeOut",   "EnvEffect",  "Spare",
    "VuLeft",        "VuRight",    "ScrambleDry",
    "ScrambleWet",   "Mix",        "OutputVolume",
};
static_assert(sizeof kParameterNames / sizeof kParameterNames[0] == kNumParams,
              "one name per parameter");

int usage(const char* message) {
    std::fprintf(stderr, "brakvane-panel: %s\n", message);
    std::fprintf(stderr,
                 "usage: brakvane-panel [--program N] [--set NAME=VALUE]... OUT.png\n"
                 "  NAME is a parameter's index (0 to 26) or name, for example Freq, Beat or\n"
                 "  kOutputVolume (any letter case); VALUE is a number, normally 0 to 1.\n");
    return 2;
}

bool parseNumber(const char* text, double* out) {
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    *out = std::strtod(text, &end);
    return *end == 0 && errno == 0;
}

int parameterIndex(const std::string& name) {
    double number;
    if (parseNumber(name.c_str(), &number)) {
        const int index = static_cast<int>(number);
        return index == number && index >= 0 && index < kNumParams ? index : -1;
    }
    const char* bare = name.c_str();
    if ((bare[0] == 'k' || bare[0] == 'K') && bare[1] != 0) ++bare;
    for (int i = 0; i < kNumParams; ++i)
        if (strcasecmp(bare, kParameterNames[i]) == 0) return i;
    return -1;
}

bool writePng(const std::string& path, const CDrawContext& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.getWidth());
    png.height = static_cast<png_uint_32>(image.getHeight());
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb;
    rgb.reserve(image.getWidth() * image.getHeight() * 3);
    for (long i = 0; i < image.getWidth() * image.getHeight(); ++i)
        rgb.insert(rgb.end(), image.getPixels() + i * 4, image.getPixels() + i * 4 + 3);
    const bool ok = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    if (!ok)
        std::fprintf(stderr, "brakvane-panel: cannot write %s: %s\n", path.c_str(), png.message);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    long program = 0;
    std::vector<std::pair<int, float>> settings;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--program" || arg == "--set") {
            if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
            const std::string value = argv[++i];
            if (arg == "--program") {
                double n;
                if (!parseNumber(value.c_str(), &n) || n != static_cast<long>(n) || n < 0 ||
                    n >= kNumPrograms)
                    return usage(("no program " + value + " (0 to 15)").c_str());
                program = static_cast<long>(n);
            } else {
                const size_t equals = value.find('=');
                if (equals == std::string::npos)
                    return usage(("--set needs NAME=VALUE, not " + value).c_str());
                const int index = parameterIndex(value.substr(0, equals));
                if (index < 0) return usage(("no parameter " + value.substr(0, equals)).c_str());
                double v;
                if (!parseNumber(value.c_str() + equals + 1, &v))
                    return usage(("not a number: " + value.substr(equals + 1)).c_str());
                settings.emplace_back(index, static_cast<float>(v));
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return usage(("unknown option " + arg).c_str());
        } else if (out.empty()) {
            out = arg;
        } else {
            return usage("more than one output file");
        }
    }
    if (out.empty()) return usage("no output file");

    // Never attached, the host answers only the version: the panel is drawn, not played or edited.
    std::unique_ptr<MyVst> effect(new MyVst(vsthost::InProcessHost::callback));
    if (!effect->isUsable()) return usage("cannot create the effect");
    effect->setProgram(static_cast<int32_t>(program));
    for (const auto& [index, value] : settings) effect->setParameter(index, value);

    AEffEditor* editor = effect->getEditor();
    editor->open(nullptr);
    editor->idle();
    const bool ok = writePng(out, static_cast<AEffGUIEditor*>(editor)->getFrame()->getOffscreen());
    editor->close();
    return ok ? 0 : 1;
}
