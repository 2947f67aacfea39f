// brakvane-lv2ttl: writes the LV2 bundle's Turtle files (manifest.ttl, brakvane.ttl, presets.ttl)
// from the built VST 2 plug-in, loaded through the host library as a host loads it: its name,
// maker and version, every parameter's name, default (the value after loading, program 0's) and
// the texts of a stepped control's positions, and the values each factory program sets. The
// parameter table adds what the binary does not say: which parameters are ports, their symbols,
// kinds and step counts (lv2/Ports.h). The plug-in's UI, in the UI's binary, is described beside
// it. The URIs are the identity's (src/Identity.h).
//
//   brakvane-lv2ttl PLUGIN BUNDLE_DIR BINARY UI_BINARY
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Identity.h"
#include "Ports.h"
#include "VstHost.h"

namespace {

using lv2ports::isControlInput;
using lv2ports::isControlOutput;
using lv2ports::isPort;
using lv2ports::portOf;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::unique_ptr<vsthost::Plugin> load(const std::string& path) {
    std::string error;
    auto plugin = vsthost::Plugin::load(path, &error);
    if (!plugin) fail(error);
    plugin->open();
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(512);
    return plugin;
}

// The shortest decimal that reads back as the same float, always with a fraction, so that a
// host's default or preset value gives the effect the very value a VST 2 host would.
std::string decimal(float v) {
    if (!std::isfinite(v)) fail("a value that is no number");
    char text[64];
    for (int digits = 1; digits < 50; ++digits) {
        std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) return text;
    }
    fail("no decimal for a value");
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) fail("a text with a control character");
        out += c;
    }
    return out + "\"";
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Position k of a stepped control: k / (steps - 1), or the first float past it where that
// fraction has none, so that the effect reads the position and not the one below.
float position(int k, int steps) {
    const double exact = static_cast<double>(k) / (steps - 1);
    float v = static_cast<float>(exact);
    if (static_cast<double>(v) < exact) v = std::nextafter(v, 2.0f);
    return v;
}

struct ScalePoint {
    float value;
    std::string label;
};

struct ControlFacts {
    std::string name;
    float defaultValue = 0.0f;
    float maximum = 1.0f;            // 1, or the largest value the default or a program gives
    std::vector<ScalePoint> points;  // positions with the effect's texts, for 3 and 7 steps
};

struct Identity {
    std::string name, maker;
    int32_t version = 0;
};

struct Preset {
    std::string name;
    std::vector<std::pair<int32_t, float>> values;  // the control inputs the program sets
};

// Which control inputs a program sets, and to what: in a new effect on another program, every
// control input is set to a mark, then the program is selected; what differs from the mark was
// set. Two marks, so that a program value that happens to equal one is still seen.
Preset readPreset(const std::string& path, int32_t program) {
    const float marks[2] = {0.123457f, 0.876543f};
    float after[2][kNumParams] = {};
    std::string name;
    for (int m = 0; m < 2; ++m) {
        auto plugin = load(path);
        plugin->setProgram(program == 0 ? 1 : 0);  // marks land in another program's record
        for (int32_t i = 0; i < kNumParams; ++i)
            if (isControlInput(i)) plugin->setParameter(i, marks[m]);
        plugin->setProgram(program);
        for (int32_t i = 0; i < kNumParams; ++i)
            if (isControlInput(i)) after[m][i] = plugin->getParameter(i);
        if (!plugin->programNameIndexed(program, &name))
            fail("no name for program " + std::to_string(program));
    }
    Preset preset{name, {}};
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!isControlInput(i) || (after[0][i] == marks[0] && after[1][i] == marks[1])) continue;
        if (after[0][i] != after[1][i])
            fail(std::string("program ") + std::to_string(program) + " leaves " +
                 kParameters[i].symbol + " to what it was before");
        preset.values.emplace_back(i, after[0][i]);
    }
    return preset;
}

const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

std::string presetUri(int32_t program) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", program);
    return identity::kLv2PresetPrefix + std::string(number);
}

// The UI's shared object and its class; the UI's features are in the plug-in's description.
struct Ui {
    std::string uri, binary;
};

std::string manifest(const std::string& uri, const std::string& binary, const Ui& ui,
                     int32_t programs) {
    std::ostringstream s;
    s << kPrefixes;
    s << "<" << uri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary
      << "> ;\n\trdfs:seeAlso <brakvane.ttl> .\n";
    s << "\n<" << ui.uri << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << ui.binary
      << "> ;\n\trdfs:seeAlso <brakvane.ttl> .\n";
    for (int32_t p = 0; p < programs; ++p)
        s << "\n<" << presetUri(p) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri
          << "> ;\n\trdfs:seeAlso <presets.ttl> .\n";
    return s.str();
}

// The UI needs the host's parent window and refuses without it. It takes idle calls, reports its
// size and its gestures where the host offers the means, and is always the panel's size, which
// the user cannot change. No ui:fixedSize: a host may then ignore the size the UI reports (MusE
// 4.1 does, and gives the window none).
std::string uiDescription(const Ui& ui) {
    std::ostringstream s;
    s << "<" << ui.uri << ">\n"
      << "\ta ui:X11UI ;\n"
      << "\tlv2:requiredFeature ui:parent ;\n"
      << "\tlv2:optionalFeature ui:idleInterface , ui:resize , ui:touch , ui:noUserResize ;\n"
      << "\tlv2:extensionData ui:idleInterface .\n";
    return s.str();
}

// vendorVersion 1000 reads 1.0.0: the thousands are the major version (the URI's), the hundreds
// the minor, the rest the micro version.
std::string description(const std::string& uri, const Identity& id, const Ui& ui,
                        const std::vector<ControlFacts>& controls) {
    std::ostringstream s;
    s << kPrefixes;
    s << "<" << uri << ">\n"
      << "\ta lv2:Plugin , lv2:FilterPlugin , doap:Project ;\n"
      << "\tdoap:name " << quoted(id.name) << " ;\n"
      << "\tdoap:maintainer [\n\t\tfoaf:name " << quoted(id.maker) << "\n\t] ;\n"
      << "\tlv2:minorVersion " << (id.version / 100) % 10 << " ;\n"
      << "\tlv2:microVersion " << id.version % 100 << " ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
      << "\topts:supportedOption bufsz:maxBlockLength ;\n"
      << "\tlv2:extensionData state:interface ;\n"
      << "\tui:ui <" << ui.uri << "> ;\n"
      << "\tlv2:port ";
    bool first = true;
    auto open = [&](uint32_t index, const char* symbol, const std::string& name) {
        s << (first ? "[\n" : " , [\n");
        first = false;
        s << "\t\tlv2:index " << index << " ;\n\t\tlv2:symbol " << quoted(symbol)
          << " ;\n\t\tlv2:name " << quoted(name) << " ;\n";
    };
    // An optional atom input of one kind of event.
    auto atomInput = [&](const char* supports) {
        s << "\t\ta lv2:InputPort , atom:AtomPort ;\n"
          << "\t\tatom:bufferType atom:Sequence ;\n"
          << "\t\tatom:supports " << supports << " ;\n"
          << "\t\tlv2:portProperty lv2:connectionOptional\n\t]";
    };
    for (const lv2ports::FixedPort& port : lv2ports::kFixedPorts) {
        open(port.index, port.symbol, port.name);
        if (port.index == lv2ports::kEvents)
            atomInput("midi:MidiEvent");
        else
            s << "\t\ta lv2:AudioPort , "
              << (port.index <= lv2ports::kInRight ? "lv2:InputPort" : "lv2:OutputPort") << "\n\t]";
    }
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!isPort(i)) continue;
        const ControlFacts& c = controls[i];
        open(portOf(i), kParameters[i].symbol, c.name);
        s << "\t\ta lv2:ControlPort , " << (isControlInput(i) ? "lv2:InputPort" : "lv2:OutputPort")
          << " ;\n";
        if (isControlInput(i)) s << "\t\tlv2:default " << decimal(c.defaultValue) << " ;\n";
        s << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum " << decimal(c.maximum);
        if (kParameters[i].steps == 2) s << " ;\n\t\tlv2:portProperty lv2:toggled";
        if (!c.points.empty()) {
            s << " ;\n\t\tlv2:portProperty lv2:enumeration ;\n\t\tlv2:scalePoint ";
            for (size_t k = 0; k < c.points.size(); ++k)
                s << (k ? " , " : "") << "[\n\t\t\trdfs:label " << quoted(c.points[k].label)
                  << " ;\n\t\t\trdf:value " << decimal(c.points[k].value) << "\n\t\t]";
        }
        s << "\n\t]";
    }
    open(lv2ports::kTransport, lv2ports::kTransportPort.symbol, lv2ports::kTransportPort.name);
    atomInput("time:Position");
    s << " .\n\n" << uiDescription(ui);
    return s.str();
}

std::string presets(const std::string& uri, const std::vector<Preset>& list) {
    std::ostringstream s;
    s << kPrefixes;
    for (size_t p = 0; p < list.size(); ++p) {
        s << (p ? "\n" : "") << "<" << presetUri(static_cast<int32_t>(p)) << ">\n"
          << "\ta pset:Preset ;\n\tlv2:appliesTo <" << uri << "> ;\n"
          << "\trdfs:label " << quoted(list[p].name) << " ;\n\tlv2:port ";
        for (size_t k = 0; k < list[p].values.size(); ++k)
            s << (k ? " , " : "") << "[\n\t\tlv2:symbol "
              << quoted(kParameters[list[p].values[k].first].symbol) << " ;\n\t\tpset:value "
              << decimal(list[p].values[k].second) << "\n\t]";
        s << " .\n";
    }
    return s.str();
}

// Whole or not at all: written beside its name, then renamed into place.
void writeFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) fail(temporary + ": cannot write");
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) fail(temporary + ": cannot write");
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        fail(path + ": cannot rename into place");
}

void generate(const std::string& path, const std::string& bundle, const std::string& uri,
              const std::string& binary, const Ui& ui) {
    auto plugin = load(path);
    if (plugin->numParams() != kNumParams || plugin->numInputs() != 2 || plugin->numOutputs() != 2)
        fail(path + ": not the stereo effect of the parameter table");
    const Identity id{plugin->effectName(), plugin->vendorString(), plugin->vendorVersion()};
    const int32_t programs = plugin->numPrograms();

    std::vector<ControlFacts> controls(kNumParams);
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!isPort(i)) continue;
        controls[i].name = trimmed(plugin->parameterName(i));
        controls[i].defaultValue = plugin->getParameter(i);
    }
    for (int32_t i = 0; i < kNumParams; ++i) {
        const int steps = kParameters[i].steps;
        if (!isControlInput(i)) continue;
        if (steps == 2 && controls[i].defaultValue != 0.0f && controls[i].defaultValue != 1.0f)
            fail(std::string(kParameters[i].symbol) +
                 ": a switch whose default is neither 0 nor 1");
        if (steps != 3 && steps != 7) continue;
        for (int k = 0; k < steps; ++k) {
            const float v = position(k, steps);
            plugin->setParameter(i, v);
            const std::string label = trimmed(plugin->parameterDisplay(i));
            for (const ScalePoint& earlier : controls[i].points)
                if (earlier.label == label)
                    fail(std::string(kParameters[i].symbol) + ": two positions read " + label);
            controls[i].points.push_back({v, label});
        }
        plugin->setParameter(i, controls[i].defaultValue);
    }

    // The range is 0 to 1, as a VST 2 host sets a parameter, unless the effect itself goes past
    // it (a release twice the sensitivity): a default or a preset value lies inside its range.
    std::vector<Preset> list;
    for (int32_t p = 0; p < programs; ++p) list.push_back(readPreset(path, p));
    for (ControlFacts& c : controls) c.maximum = std::max(c.maximum, c.defaultValue);
    for (const Preset& preset : list)
        for (const auto& [parameter, value] : preset.values)
            controls[parameter].maximum = std::max(controls[parameter].maximum, value);

    writeFile(bundle + "/manifest.ttl", manifest(uri, binary, ui, programs));
    writeFile(bundle + "/brakvane.ttl", description(uri, id, ui, controls));
    writeFile(bundle + "/presets.ttl", presets(uri, list));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: brakvane-lv2ttl PLUGIN BUNDLE_DIR BINARY UI_BINARY\n");
        return 2;
    }
    try {
        generate(argv[1], argv[2], identity::kLv2Uri, argv[3], Ui{identity::kLv2UiUri, argv[4]});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brakvane-lv2ttl: %s\n", e.what());
        return 1;
    }
    return 0;
}
