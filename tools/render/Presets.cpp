#include "Presets.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Failure.h"

namespace render {

namespace {

// Far more than a bank of any plug-in we know of; a bigger file is not one of ours to read.
constexpr size_t kLargestFile = 64 << 20;

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
    throw Failure(kExitProgramFile, path + ": " + reason);
}

}  // namespace

std::vector<uint8_t> readProgramFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) refuse(path, std::string("cannot read: ") + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0 && bytes.size() <= kLargestFile)
        bytes.insert(bytes.end(), block, block + n);
    const int error = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (error) refuse(path, std::string("cannot read: ") + std::strerror(error));
    if (bytes.size() > kLargestFile) refuse(path, "far larger than any preset or bank");
    return bytes;
}

namespace {

vsthost::ProgramFileShape shapeOf(vsthost::Plugin& plugin) {
    return {plugin.uniqueId(), plugin.numParams(), plugin.numPrograms()};
}

void setValues(vsthost::Plugin& plugin, const vsthost::ProgramValues& program) {
    for (size_t i = 0; i < program.values.size(); ++i)
        plugin.setParameter(static_cast<int32_t>(i), program.values[i]);
}

// What the plug-in holds for its current program p, values in index order.
vsthost::ProgramValues held(const std::string& path, vsthost::Plugin& plugin, int32_t p) {
    vsthost::ProgramValues program;
    if (!plugin.programNameIndexed(p, &program.name)) program.name = plugin.programName();
    for (int32_t i = 0; i < plugin.numParams(); ++i) {
        const float v = plugin.getParameter(i);
        if (!std::isfinite(v))
            throw Failure(kExitOutput, path + ": cannot write: parameter " + std::to_string(i) +
                                           " of program " + std::to_string(p) +
                                           " is not a finite number");
        program.values.push_back(v);
    }
    return program;
}

// A chunk only its plug-in reads, for a plug-in that takes none.
void refuseChunk(const std::string& path, bool isChunk, vsthost::Plugin& plugin) {
    if (isChunk && !plugin.programsAreChunks())
        refuse(path, "holds an opaque chunk, and the plug-in's programs are not chunks");
}

void takeChunk(vsthost::Plugin& plugin, const std::vector<uint8_t>& chunk, bool preset,
               const std::string& path) {
    if (!plugin.setChunk(chunk, preset)) refuse(path, "the plug-in refused its chunk");
}

}  // namespace

vsthost::BankValues readBankFile(const std::string& path, vsthost::Plugin& plugin) {
    vsthost::BankValues bank;
    std::string error;
    if (!vsthost::readBank(readProgramFile(path), shapeOf(plugin), &bank, &error))
        refuse(path, error);
    refuseChunk(path, bank.isChunk, plugin);
    return bank;
}

vsthost::ProgramValues readPresetFile(const std::string& path, vsthost::Plugin& plugin) {
    vsthost::ProgramValues preset;
    std::string error;
    if (!vsthost::readPreset(readProgramFile(path), shapeOf(plugin), &preset, &error))
        refuse(path, error);
    refuseChunk(path, preset.isChunk, plugin);
    return preset;
}

void loadBank(vsthost::Plugin& plugin, const vsthost::BankValues& bank, int32_t plays) {
    const int32_t count = static_cast<int32_t>(bank.programs.size());
    auto load = [&](int32_t p) {
        plugin.setProgram(p);
        plugin.setProgramName(bank.programs[p].name);
        setValues(plugin, bank.programs[p]);
    };
    for (int32_t p = 0; p < count; ++p)
        if (p != plays) load(p);
    if (plays >= 0 && plays < count) load(plays);
}

void loadBankChunk(vsthost::Plugin& plugin, const vsthost::BankValues& bank,
                   const std::string& path) {
    takeChunk(plugin, bank.chunk, false, path);
}

void loadPreset(vsthost::Plugin& plugin, const vsthost::ProgramValues& preset,
                const std::string& path) {
    if (preset.isChunk) return takeChunk(plugin, preset.chunk, true, path);
    plugin.setProgramName(preset.name);
    setValues(plugin, preset);
}

namespace {

std::vector<uint8_t> chunkOf(vsthost::Plugin& plugin, bool preset, const std::string& path) {
    std::vector<uint8_t> chunk = plugin.chunk(preset);
    if (chunk.empty())
        throw Failure(kExitOutput, path + ": cannot write: the plug-in gave no chunk");
    return chunk;
}

}  // namespace

SavedPrograms::SavedPrograms(vsthost::Plugin& plugin, const std::string& presetPath,
                             const std::string& bankPath) {
    const int32_t current = plugin.program();
    if (plugin.programsAreChunks()) {
        const vsthost::ProgramFileShape shape = shapeOf(plugin);
        if (!presetPath.empty()) {
            std::string name;
            if (!plugin.programNameIndexed(current, &name)) name = plugin.programName();
            const std::vector<uint8_t> chunk = chunkOf(plugin, true, presetPath);
            add(presetPath, vsthost::presetChunkBytes(name, chunk, shape, plugin.version()),
                presetPath + ": program \"" + name + "\", a chunk of " +
                    std::to_string(chunk.size()) + " bytes");
        }
        if (!bankPath.empty()) {
            const std::vector<uint8_t> chunk = chunkOf(plugin, false, bankPath);
            add(bankPath, vsthost::bankChunkBytes(chunk, current, shape, plugin.version()),
                bankPath + ": " + std::to_string(plugin.numPrograms()) +
                    " programs in a chunk of " + std::to_string(chunk.size()) + " bytes");
        }
        return;
    }
    const std::string count = std::to_string(plugin.numParams());
    if (!presetPath.empty()) {
        const vsthost::ProgramValues now = held(presetPath, plugin, current);
        add(presetPath, vsthost::presetBytes(now, plugin.uniqueId(), plugin.version()),
            presetPath + ": program \"" + now.name + "\", " + count + " parameters");
    }
    if (!bankPath.empty()) {
        const vsthost::ProgramValues now = held(bankPath, plugin, current);
        std::vector<vsthost::ProgramValues> programs;
        bool selected = false;
        for (int32_t p = 0; p < plugin.numPrograms(); ++p) {
            if (p == current) {
                programs.push_back(now);
                continue;
            }
            plugin.setProgram(p);
            selected = true;
            programs.push_back(held(bankPath, plugin, p));
        }
        if (selected) {
            plugin.setProgram(current);
            setValues(plugin, now);
        }
        add(bankPath, vsthost::bankBytes(programs, plugin.uniqueId(), plugin.version()),
            bankPath + ": " + std::to_string(programs.size()) + " programs of " + count +
                " parameters");
    }
}

void SavedPrograms::add(const std::string& path, const std::vector<uint8_t>& bytes,
                        const std::string& line) {
    files_.push_back(std::make_unique<OutputTarget>(path));
    files_.back()->write(bytes.data(), bytes.size());
    summary_.push_back(line);
}

void SavedPrograms::addLater(const std::string& path,
                             std::function<std::pair<std::vector<uint8_t>, std::string>()> make) {
    files_.push_back(std::make_unique<OutputTarget>(path));
    later_.emplace_back(files_.back().get(), std::move(make));
}

void SavedPrograms::commit() {
    for (auto& [file, make] : later_) {
        const auto [bytes, line] = make();
        file->write(bytes.data(), bytes.size());
        summary_.push_back(line);
    }
    later_.clear();
    for (auto& f : files_) f->commit();
}

}  // namespace render
