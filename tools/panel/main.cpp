// brakvane-panel [--program N] [--set NAME=VALUE]... OUT.png   (--help, --version)
//
// Creates the effect in-process, selects the program, sets the parameters in the order given,
// opens the editor without a window, lets it draw once and writes what it drew.
#include <png.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AEffGUIEditor.h"
#include "CFrame.h"
#include "InProcessHost.h"
#include "MyVstMain.h"
#include "ParameterTable.h"
#include "audioeffect.h"

namespace {

constexpr const char* kUsage =
    "usage: brakvane-panel [--program N] [--set NAME=VALUE]... OUT.png\n"
    "  NAME is a parameter's index (0 to 26) or name, for example Freq, Beat or\n"
    "  kOutputVolume (any letter case); VALUE is a number, normally 0 to 1.\n";

constexpr const char* kHelp =
    "\n"
    "Draws the plug-in's editor panel as it looks with the given settings, without a window,\n"
    "and writes it as the PNG file OUT.png.\n"
    "\n"
    "  --program N       select program N (0 to 15) first (default 0)\n"
    "  --set NAME=VALUE  then set a parameter; repeatable, applied in the order given\n"
    "  -h, --help        print this text\n"
    "  --version         print this program's name and version\n"
    "\n"
    "Exit codes: 0 written, 1 the file cannot be written, 2 bad command line.\n";

// Prints the reason and the short usage to stderr, then hands back exit code 2, so that main can
// report and leave in a single return. The message is read only during the call, so a temporary
// string's c_str() will do.
int usage(const char* message) {
    std::fprintf(stderr, "brakvane-panel: %s\n%s", message, kUsage);
    return 2;
}

// True only if the whole text is one number in range. Since strtod also stops at the end of an
// empty text, that case is refused first, or "Freq=" would read as 0. A range error shows only in
// errno, hence the reset before the call. On failure *out may already have been overwritten.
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
        // A fraction does not survive the cast: 3.5 becomes 3, differs from the number and gives
        // -1. Text that reads as a number is never tried as a name.
        return index == number && index >= 0 && index < kNumParams ? index : -1;
    }
    // The enumerator's name, with or without its k.
    for (int i = 0; i < kNumParams; ++i) {
        const char* id = kParameters[i].id;
        if (strcasecmp(name.c_str(), id) == 0 || strcasecmp(name.c_str(), id + 1) == 0) return i;
    }
    return -1;
}

bool writePng(const std::string& path, const CDrawContext& image) {
    png_image png{};
    // The simplified libpng interface wants the structure zeroed and the version set before
    // anything else.
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.getWidth());
    png.height = static_cast<png_uint_32>(image.getHeight());
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb;
    rgb.reserve(image.getWidth() * image.getHeight() * 3);
    for (long i = 0; i < image.getWidth() * image.getHeight(); ++i)
        rgb.insert(rgb.end(), image.getPixels() + i * 4, image.getPixels() + i * 4 + 3);
    // A row stride of 0 tells libpng that the rows are packed without padding, as the loop above
    // leaves them.
    const bool ok = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    if (!ok)
        std::fprintf(stderr, "brakvane-panel: cannot write %s: %s\n", path.c_str(), png.message);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    long program = 0;
    // Settings are gathered here and applied only once the whole command line has been accepted,
    // so a --program given after a --set is still selected first.
    std::vector<std::pair<int, float>> settings;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::printf("%s%s", kUsage, kHelp);
            return 0;
        }
        if (arg == "--version") {
            std::puts("brakvane-panel " BRAKVANE_VERSION);
            return 0;
        }
        if (arg == "--program" || arg == "--set") {
            if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
            // The next argument is taken as the value whatever it looks like, even with a leading
            // dash.
            const std::string value = argv[++i];
            if (arg == "--program") {
                double n;
                // 2.5 is refused because it differs from its whole part, while 3.0 passes as
                // program 3.
                if (!parseNumber(value.c_str(), &n) || n != static_cast<long>(n) || n < 0 ||
                    n >= kNumPrograms)
                    return usage(("no program " + value + " (0 to 15)").c_str());
                program = static_cast<long>(n);
            } else {
                // The first equals sign splits the argument: in Freq=0.5 it is at 4, so the name
                // is the first four characters and the number starts at 5.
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

    // The effect in this process, as a host creates it, so that its editor's offscreen image can
    // be read. Never attached, the host answers only the version: the panel is drawn, not played
    // or edited.
    AEffect* plugin = main_plugin(vsthost::InProcessHost::callback);
    if (!plugin) return usage("cannot create the effect");
    auto* effect = static_cast<AudioEffect*>(plugin->object);
    // The program goes first because selecting one can replace parameter values, which would undo
    // the settings.
    effect->setProgram(static_cast<int32_t>(program));
    for (const auto& [index, value] : settings) effect->setParameter(index, value);

    AEffEditor* editor = effect->getEditor();
    editor->open(nullptr);
    editor->idle();
    // The image is read after idle() has drawn it and before the editor is closed. A failed write
    // still goes through the closing steps below.
    const bool ok = writePng(out, static_cast<AEffGUIEditor*>(editor)->getFrame()->getOffscreen());
    editor->close();
    // effClose ends the effect's life, so plugin, effect and editor must not be touched after it.
    plugin->dispatcher(plugin, effClose, 0, 0, nullptr, 0.0f);
    return ok ? 0 : 1;
}
