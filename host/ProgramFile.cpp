#include "ProgramFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace vsthost {

namespace {

// The fields of one program, at their offsets from its start: 'CcnK', the size of the rest,
// 'FxCk', format version, plug-in id, plug-in version, number of values, the name, the values.
constexpr size_t kSizeField = 4, kKindField = 8, kVersionField = 12, kIdField = 16,
                 kCountField = 24, kNameField = 28, kProgramHeader = 56;
constexpr size_t kNameBytes = 28;
// A bank has the same fields up to the count (of programs), then 128 reserved bytes, of which
// format 2 uses the first four for the current program.
constexpr size_t kCurrentProgramField = 28, kBankHeader = 156;
constexpr int32_t kNewestFormat = 2;
// The chunk forms: the header of a program or of a bank, then the chunk's size and the chunk.
constexpr size_t kPresetChunkSizeField = kProgramHeader, kBankChunkSizeField = kBankHeader;

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | static_cast<uint32_t>(b[at + 3]);
}

int32_t number(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(word(b, at));
}

bool magicAt(const std::vector<uint8_t>& b, size_t at, const char* magic) {
    return std::memcmp(&b[at], magic, 4) == 0;
}

void putWord(std::vector<uint8_t>& out, uint32_t w) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(w >> shift));
}

void putMagic(std::vector<uint8_t>& out, const char* magic) {
    out.insert(out.end(), magic, magic + 4);
}

// Four characters as 'ADly' (0x41446C79), or only the number when they are not all printable.
std::string fourCharacters(uint32_t w) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", w);
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((w >> shift) & 0xff);
        if (c < 0x20 || c > 0x7e) return hex;
        text += c;
    }
    return "'" + text + "' (" + hex + ")";
}

int64_t programBytes(int64_t values) { return static_cast<int64_t>(kProgramHeader) + 4 * values; }

// Walks one file; each step gives false, with the reason, as soon as something is wrong.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, const ProgramFileShape& shape, std::string* error)
        : b_(bytes), shape_(shape), error_(error) {}

    bool preset(ProgramValues* out) {
        if (!outerHeader()) return false;
        if (!isKind("FPCh")) return program(0, "its header", out);
        // The chunk form: the header's count is the plug-in's business.
        if (!versionAndId(0, "its header") || !chunk(kPresetChunkSizeField, &out->chunk))
            return false;
        out->name = nameAt(0);
        out->values.clear();
        out->isChunk = true;
        return true;
    }

    bool bank(BankValues* out) {
        if (!outerHeader()) return false;
        const bool isChunk = isKind("FBCh");
        if (!isChunk && !kind(0, "FxBk", "its header")) return false;
        if (!versionAndId(0, "its header") || !reaches(kBankHeader, "its header")) return false;
        // A chunk holds the programs in its own way, as many as the plug-in has.
        const int32_t count = isChunk ? shape_.numPrograms : number(b_, kCountField);
        if (count != shape_.numPrograms)
            return fail("holds " + std::to_string(count) + " programs, the plug-in has " +
                        std::to_string(shape_.numPrograms));
        out->currentProgram = -1;
        if (number(b_, kVersionField) >= 2) {
            const int32_t current = number(b_, kCurrentProgramField);
            if (current < 0 || current >= count)
                return fail("names program " + std::to_string(current) +
                            " as its current one, of " + std::to_string(count) + " programs");
            out->currentProgram = current;
        }
        out->isChunk = isChunk;
        if (isChunk) {
            out->programs.clear();
            return chunk(kBankChunkSizeField, &out->chunk);
        }
        out->programs.assign(static_cast<size_t>(count), {});
        size_t at = kBankHeader;
        for (int32_t p = 0; p < count; ++p) {
            if (!program(at, "program " + std::to_string(p), &out->programs[p])) return false;
            at += static_cast<size_t>(programBytes(shape_.numParams));
        }
        if (at != b_.size())
            return fail(std::to_string(b_.size() - at) + " bytes follow its last program");
        return true;
    }

private:
    // The file holds at least end bytes.
    bool reaches(size_t end, const std::string& where) {
        if (b_.size() >= end) return true;
        return fail("cut short: it ends after " + std::to_string(b_.size()) + " bytes, inside " +
                    where);
    }

    // 'CcnK' and a size field that agrees with the file's size.
    bool outerHeader() {
        if (!reaches(4, "its header")) return false;
        if (!magicAt(b_, 0, "CcnK"))
            return fail("not a VST program or bank file: it does not start with 'CcnK'");
        if (!reaches(kSizeField + 4, "its header")) return false;
        const int64_t said = int64_t{number(b_, kSizeField)} + 8,
                      has = static_cast<int64_t>(b_.size());
        if (said == has) return true;
        return fail(std::string(said > has ? "cut short: " : "") + "its size field makes it " +
                    std::to_string(said) + " bytes long, it has " + std::to_string(has));
    }

    // Whether the file's header is of that kind.
    bool isKind(const char* magic) const {
        return b_.size() >= kKindField + 4 && magicAt(b_, kKindField, magic);
    }

    // The kind of data of the header at 'at': want is 'FxCk' or 'FxBk'.
    bool kind(size_t at, const char* want, const std::string& where) {
        if (!reaches(at + kKindField + 4, where)) return false;
        const size_t k = at + kKindField;
        if (magicAt(b_, k, want)) return true;
        const std::string seen = fourCharacters(word(b_, k));
        const std::string ours = "('" + std::string(&b_[k], &b_[k] + 4) + "')";
        if (at > 0 && magicAt(b_, k, "FPCh"))  // inside a bank of values
            return fail(prefix(where) + "holds an opaque chunk " + seen +
                        " that only its plug-in reads, not parameter values");
        if (magicAt(b_, k, "FxBk") || magicAt(b_, k, "FBCh"))
            return fail(prefix(where) + "holds a bank of programs " + ours + ", not one program");
        if (magicAt(b_, k, "FxCk") || magicAt(b_, k, "FPCh"))
            return fail(prefix(where) + "holds one program " + ours + ", not a bank");
        return fail(prefix(where) + "holds no VST program or bank: its kind is " + seen);
    }

    // The chunk form's size field at 'at' and the chunk after it, which ends the file.
    bool chunk(size_t at, std::vector<uint8_t>* out) {
        if (!reaches(at + 4, "its header")) return false;
        const int64_t said = number(b_, at), has = static_cast<int64_t>(b_.size() - (at + 4));
        if (said > has)
            return fail("cut short: its chunk size says " + std::to_string(said) + " bytes, " +
                        std::to_string(has) + " follow it");
        if (said < has)
            return fail("its chunk size says " + std::to_string(said) + " bytes, " +
                        std::to_string(has) + " follow it");
        out->assign(b_.begin() + static_cast<std::ptrdiff_t>(at + 4), b_.end());
        return true;
    }

    // A program's name, at most 27 bytes up to its first zero.
    std::string nameAt(size_t at) const {
        const auto name = b_.begin() + static_cast<std::ptrdiff_t>(at + kNameField);
        return std::string(name, std::find(name, name + kNameBytes, 0));
    }

    // Format version and plug-in id of the header at 'at'.
    bool versionAndId(size_t at, const std::string& where) {
        if (!reaches(at + kVersionField + 4, where)) return false;
        const int32_t version = number(b_, at + kVersionField);
        if (version < 1 || version > kNewestFormat)
            return fail(prefix(where) + "is of format version " + std::to_string(version) +
                        "; versions 1 and 2 are read");
        if (!reaches(at + kIdField + 4, where)) return false;
        const int32_t id = number(b_, at + kIdField);
        if (id == shape_.uniqueId) return true;
        return fail(prefix(where) + "is for the plug-in with unique id " +
                    fourCharacters(static_cast<uint32_t>(id)) + ", not this one's " +
                    fourCharacters(static_cast<uint32_t>(shape_.uniqueId)));
    }

    // One program from 'at' to the end of its values; its own size field must agree with them.
    // Sizes are worked out only from a count that matches the plug-in's.
    bool program(size_t at, const std::string& where, ProgramValues* out) {
        if (!reaches(at + 4, where)) return false;
        if (!magicAt(b_, at, "CcnK")) return fail(where + " does not start with 'CcnK'");
        if (!kind(at, "FxCk", where) || !versionAndId(at, where) ||
            !reaches(at + kCountField + 4, where))
            return false;
        const int32_t count = number(b_, at + kCountField);
        if (count != shape_.numParams)
            return fail(prefix(where) + "holds " + std::to_string(count) +
                        " parameter values, the plug-in has " + std::to_string(shape_.numParams));
        const int64_t said = int64_t{number(b_, at + kSizeField)} + 8, size = programBytes(count);
        if (said != size)
            return fail(prefix(where) + "its size field makes it " + std::to_string(said) +
                        " bytes long; a program of " + std::to_string(count) + " values takes " +
                        std::to_string(size));
        if (!reaches(at + static_cast<size_t>(size), where)) return false;

        out->name = nameAt(at);
        out->isChunk = false;
        out->chunk.clear();
        out->values.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t bits = word(b_, at + kProgramHeader + 4 * static_cast<size_t>(i));
            float v;
            std::memcpy(&v, &bits, sizeof v);
            if (!std::isfinite(v))
                return fail(prefix(where) + "the value of parameter " + std::to_string(i) + " is " +
                            (std::isnan(v) ? "not a number" : "infinite"));
            out->values[static_cast<size_t>(i)] = v;
        }
        return true;
    }

    // Inside a bank, which program a reason is about.
    static std::string prefix(const std::string& where) {
        return where.compare(0, 8, "program ") == 0 ? where + ": " : "";
    }
    bool fail(const std::string& reason) {
        *error_ = reason;
        return false;
    }

    const std::vector<uint8_t>& b_;
    const ProgramFileShape& shape_;
    std::string* error_;
};

// 'CcnK', the size of the rest (of a file of 'size' bytes), the kind, the format version, the
// plug-in's id and version and a count.
void putHeader(std::vector<uint8_t>& out, int64_t size, const char* kind, int32_t version,
               int32_t uniqueId, int32_t pluginVersion, int32_t count) {
    putMagic(out, "CcnK");
    putWord(out, static_cast<uint32_t>(size - 8));
    putMagic(out, kind);
    putWord(out, static_cast<uint32_t>(version));
    putWord(out, static_cast<uint32_t>(uniqueId));
    putWord(out, static_cast<uint32_t>(pluginVersion));
    putWord(out, static_cast<uint32_t>(count));
}

void putName(std::vector<uint8_t>& out, const std::string& text) {
    char name[kNameBytes] = {};
    std::memcpy(name, text.data(), std::min(text.size(), kNameBytes - 1));
    out.insert(out.end(), name, name + kNameBytes);
}

void putChunk(std::vector<uint8_t>& out, const std::vector<uint8_t>& chunk) {
    putWord(out, static_cast<uint32_t>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
}

void putProgram(std::vector<uint8_t>& out, const ProgramValues& program, int32_t uniqueId,
                int32_t pluginVersion) {
    const int32_t count = static_cast<int32_t>(program.values.size());
    putHeader(out, programBytes(count), "FxCk", 1, uniqueId, pluginVersion, count);
    putName(out, program.name);
    for (float v : program.values) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        putWord(out, bits);
    }
}

}  // namespace

std::vector<uint8_t> presetBytes(const ProgramValues& program, int32_t uniqueId,
                                 int32_t pluginVersion) {
    std::vector<uint8_t> out;
    putProgram(out, program, uniqueId, pluginVersion);
    return out;
}

std::vector<uint8_t> bankBytes(const std::vector<ProgramValues>& programs, int32_t uniqueId,
                               int32_t pluginVersion) {
    int64_t size = kBankHeader;
    for (const ProgramValues& p : programs)
        size += programBytes(static_cast<int64_t>(p.values.size()));
    std::vector<uint8_t> out;
    putHeader(out, size, "FxBk", 1, uniqueId, pluginVersion, static_cast<int32_t>(programs.size()));
    out.resize(kBankHeader, 0);
    for (const ProgramValues& p : programs) putProgram(out, p, uniqueId, pluginVersion);
    return out;
}

std::vector<uint8_t> presetChunkBytes(const std::string& name, const std::vector<uint8_t>& chunk,
                                      const ProgramFileShape& shape, int32_t pluginVersion) {
    std::vector<uint8_t> out;
    const int64_t size = static_cast<int64_t>(kPresetChunkSizeField + 4 + chunk.size());
    putHeader(out, size, "FPCh", 1, shape.uniqueId, pluginVersion, shape.numParams);
    putName(out, name);
    putChunk(out, chunk);
    return out;
}

std::vector<uint8_t> bankChunkBytes(const std::vector<uint8_t>& chunk, int32_t currentProgram,
                                    const ProgramFileShape& shape, int32_t pluginVersion) {
    std::vector<uint8_t> out;
    const int64_t size = static_cast<int64_t>(kBankChunkSizeField + 4 + chunk.size());
    putHeader(out, size, "FBCh", 2, shape.uniqueId, pluginVersion, shape.numPrograms);
    putWord(out, static_cast<uint32_t>(currentProgram));
    out.resize(kBankHeader, 0);
    putChunk(out, chunk);
    return out;
}

bool readPreset(const std::vector<uint8_t>& bytes, const ProgramFileShape& shape,
                ProgramValues* program, std::string* error) {
    return Reader(bytes, shape, error).preset(program);
}

bool readBank(const std::vector<uint8_t>& bytes, const ProgramFileShape& shape, BankValues* bank,
              std::string* error) {
    return Reader(bytes, shape, error).bank(bank);
}

}  // namespace vsthost
