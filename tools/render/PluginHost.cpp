#include "PluginHost.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>

#include "Failure.h"
#include "Identity.h"
#include "ParameterTable.h"
#include "Presets.h"

namespace render {

namespace {

std::string folded(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A name as a key: in any case and without its spaces, so that "bitcrusher" finds "Bit Crusher".
std::string unspaced(const std::string& s) {
    std::string key;
    for (char c : folded(s))
        if (c != ' ' && c != '\t') key += c;
    return key;
}

std::string trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A whole number from 0 up, or -1 for anything else.
long index(const std::string& s) {
    if (s.empty() || s.size() > 9 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stol(s);
}

}  // namespace

int32_t findIndex(const std::string& option, const char* what, int32_t count,
                  const std::string& key, const std::function<std::string(int32_t)>& nameOf) {
    const long number = index(key);
    if (number >= 0) {
        if (number < count) return static_cast<int32_t>(number);
        throw Failure(kExitUnknownName,
                      option + " " + key + ": no such " + what + " (the plug-in has " +
                          (count > 0 ? "0 to " + std::to_string(count - 1) : std::string("none")) +
                          ")");
    }
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) names.push_back(trim(nameOf(i)));
    for (int32_t i = 0; i < count; ++i)
        if (!names[i].empty() && folded(names[i]) == folded(trim(key))) return i;
    std::vector<int32_t> matches;
    for (int32_t i = 0; i < count; ++i)
        if (!names[i].empty() && unspaced(names[i]) == unspaced(key)) matches.push_back(i);
    if (matches.size() == 1) return matches[0];

    auto join = [&](const std::vector<int32_t>& indices) {
        std::string list;
        for (int32_t i : indices)
            if (!names[i].empty()) list += (list.empty() ? "" : ", ") + names[i];
        return list;
    };
    std::string message = option + " " + key + ": ";
    if (matches.empty()) {
        std::vector<int32_t> all(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) all[i] = i;
        const std::string list = join(all);
        message += std::string("no ") + what + " of that name; " +
                   (list.empty() ? std::string("the plug-in names none")
                                 : std::string("the ") + what + "s are " + list);
    } else {
        message += std::string("more than one ") + what + " of that name: " + join(matches);
    }
    throw Failure(kExitUnknownName, message);
}

namespace {

// By the bank's names when a bank is being loaded.
int32_t findProgram(vsthost::Plugin& plugin, const std::string& key,
                    const vsthost::BankValues* bank) {
    return findIndex("--program", "program", plugin.numPrograms(), key, [&](int32_t p) {
        if (bank) return bank->programs[p].name;
        std::string name;
        return plugin.programNameIndexed(p, &name) ? name : std::string();
    });
}

int32_t findParameter(vsthost::Plugin& plugin, const std::string& key) {
    return findIndex("--set", "parameter", plugin.numParams(), key,
                     [&](int32_t i) { return plugin.parameterName(i); });
}

// The largest value a parameter takes: 1, as a VST 2 host sets one, but our plug-in's own ranges.
double largestValue(vsthost::Plugin& plugin, int32_t index) {
    return plugin.uniqueId() == identity::kUniqueId ? ::largestValue(index) : 1.0;
}

const char* const kCategories[] = {"unknown",     "effect",      "synth", "analysis",
                                   "mastering",   "spatialiser", "room",  "surround",
                                   "restoration", "offline",     "shell", "generator"};

std::string fourCharacters(int32_t id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xff);
        if (!std::isprint(static_cast<unsigned char>(c))) return "";
        s += c;
    }
    return s;
}

}  // namespace

std::unique_ptr<vsthost::Plugin> loadPlugin(const std::string& path) {
    std::string error;
    vsthost::LoadFailure why = vsthost::LoadFailure::none;
    auto plugin = vsthost::Plugin::load(path, &error, &why);
    if (plugin) return plugin;
    switch (why) {
        case vsthost::LoadFailure::cannotLoad: throw Failure(kExitPluginLoad, error);
        case vsthost::LoadFailure::noEntry: throw Failure(kExitPluginEntry, error);
        default: throw Failure(kExitPluginEffect, error);
    }
}

void setUp(vsthost::Plugin& plugin, float rate, int32_t block, const PluginSettings& settings) {
    plugin.open();
    plugin.setSampleRate(rate);
    plugin.setBlockSize(block);
    std::optional<vsthost::BankValues> bank;
    if (!settings.bank.empty()) bank = readBankFile(settings.bank, plugin);
    // A bank's chunk holds its names in the plug-in's own way: they are asked once it is loaded.
    const bool namesLater = bank && bank->isChunk;
    int32_t program = settings.program.empty() || namesLater
                          ? -1
                          : findProgram(plugin, settings.program, bank ? &*bank : nullptr);
    std::optional<vsthost::ProgramValues> preset;
    if (!settings.preset.empty()) preset = readPresetFile(settings.preset, plugin);
    std::vector<int32_t> parameters;
    for (const ParameterSetting& s : settings.parameters) {
        parameters.push_back(findParameter(plugin, s.key));
        checkRange(s, largestValue(plugin, parameters.back()));
    }

    if (namesLater) {
        // The chunk leaves the plug-in on a program of its own; another one is selected as it
        // stands in the bank.
        loadBankChunk(plugin, *bank, settings.bank);
        program = settings.program.empty() ? bank->currentProgram
                                           : findProgram(plugin, settings.program, nullptr);
        if (program >= 0 && program != plugin.program()) plugin.setProgram(program);
    } else if (bank) {
        loadBank(plugin, *bank, program >= 0 ? program : std::max(bank->currentProgram, 0));
    } else if (program >= 0) {
        plugin.setProgram(program);
    }
    if (preset) loadPreset(plugin, *preset, settings.preset);
    for (size_t i = 0; i < parameters.size(); ++i)
        plugin.setParameter(parameters[i], settings.parameters[i].value);
}

std::vector<std::string> programNames(vsthost::Plugin& plugin) {
    std::vector<std::string> names;
    for (int32_t p = 0; p < plugin.numPrograms(); ++p) {
        std::string name;
        if (!plugin.programNameIndexed(p, &name)) {
            plugin.setProgram(p);
            name = plugin.programName();
        }
        names.push_back(name);
    }
    return names;
}

void printListing(vsthost::Plugin& plugin, const std::string& path, std::FILE* out) {
    const int32_t id = plugin.uniqueId();
    const std::string idText = fourCharacters(id);
    const int32_t category = plugin.category();
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(id));

    std::fprintf(out, "Plug-in     %s\n", path.c_str());
    std::fprintf(out, "name        %s\n", plugin.effectName().c_str());
    std::fprintf(out, "vendor      %s\n", plugin.vendorString().c_str());
    std::fprintf(out, "product     %s\n", plugin.productString().c_str());
    std::fprintf(out, "version     %d\n", plugin.vendorVersion());
    std::fprintf(out, "unique id   %s%s%s\n", idText.empty() ? "" : (idText + " (").c_str(), hex,
                 idText.empty() ? "" : ")");
    std::fprintf(out, "category    %s\n",
                 category >= 0 && category < static_cast<int32_t>(std::size(kCategories))
                     ? kCategories[category]
                     : std::to_string(category).c_str());
    std::fprintf(out, "VST version %d\n", plugin.vstVersion());
    std::fprintf(out, "inputs      %d\n", plugin.numInputs());
    std::fprintf(out, "outputs     %d\n", plugin.numOutputs());

    const int32_t current = plugin.program();
    std::fprintf(out, "\nPrograms (%d, * current)\n", plugin.numPrograms());
    for (int32_t p = 0; p < plugin.numPrograms(); ++p) {
        std::string name;
        plugin.programNameIndexed(p, &name);
        std::fprintf(out, "%c %3d  %s\n", p == current ? '*' : ' ', p, name.c_str());
    }

    struct Row {
        std::string name, value, display, label;
    };
    std::vector<Row> rows;
    size_t nameWidth = 4, displayWidth = 7;
    for (int32_t i = 0; i < plugin.numParams(); ++i) {
        char value[32];
        std::snprintf(value, sizeof value, "%.6f", plugin.getParameter(i));
        rows.push_back({trim(plugin.parameterName(i)), value, trim(plugin.parameterDisplay(i)),
                        trim(plugin.parameterLabel(i))});
        nameWidth = std::max(nameWidth, rows.back().name.size());
        displayWidth = std::max(displayWidth, rows.back().display.size());
    }
    std::fprintf(out, "\nParameters (%d)\n", plugin.numParams());
    auto row = [&](const std::string& index, const Row& r) {
        std::string line = index;
        line.insert(0, 5 - std::min<size_t>(5, line.size()), ' ');
        line += "  " + r.name + std::string(nameWidth - r.name.size(), ' ');
        line += "  " + std::string(9 - std::min<size_t>(9, r.value.size()), ' ') + r.value;
        line += "  " + r.display + std::string(displayWidth - r.display.size(), ' ');
        line += "  " + r.label;
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", line.c_str());
    };
    row("index", {"name", "value", "display", "label"});
    for (size_t i = 0; i < rows.size(); ++i) row(std::to_string(i), rows[i]);
}

}  // namespace render
