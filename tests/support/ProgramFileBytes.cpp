#include "ProgramFileBytes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace program_bytes {

namespace {

constexpr size_t kProgramSize = 56 + 4 * kBrakvaneParams;
constexpr size_t kBankHeader = 156;

void putMagic(std::vector<uint8_t>& out, const char (&magic)[5]) {
    out.insert(out.end(), magic, magic + 4);
}

// The word at 'at' replaced by w.
std::vector<uint8_t> withWord(std::vector<uint8_t> b, size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
    return b;
}

std::vector<uint8_t> withMagic(std::vector<uint8_t> b, size_t at, const char (&magic)[5]) {
    std::memcpy(&b[at], magic, 4);
    return b;
}

std::vector<uint8_t> cut(const std::vector<uint8_t>& b, size_t size) {
    return {b.begin(), b.begin() + static_cast<std::ptrdiff_t>(size)};
}

std::vector<uint32_t> values(int count, float v) {
    return std::vector<uint32_t>(static_cast<size_t>(count), floatBits(v));
}

// Programs that agree with themselves but not with the plug-in.
std::vector<uint8_t> presetOf(int count) {
    return preset(kBrakvaneId, "Counted", values(count, 0.5f));
}
std::vector<uint8_t> bankOf(int programs, int params) {
    return bank(kBrakvaneId, std::vector<std::vector<uint8_t>>(
                                 static_cast<size_t>(programs),
                                 preset(kBrakvaneId, "Counted", values(params, 0.5f))));
}

}  // namespace

void putWord(std::vector<uint8_t>& out, uint32_t w) {
    out.push_back(static_cast<uint8_t>(w >> 24));
    out.push_back(static_cast<uint8_t>(w >> 16));
    out.push_back(static_cast<uint8_t>(w >> 8));
    out.push_back(static_cast<uint8_t>(w));
}

uint32_t floatBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

std::vector<uint8_t> preset(uint32_t id, const std::string& name,
                            const std::vector<uint32_t>& valueBits) {
    std::vector<uint8_t> out;
    putMagic(out, "CcnK");
    putWord(out, static_cast<uint32_t>(48 + 4 * valueBits.size()));
    putMagic(out, "FxCk");
    putWord(out, 1);
    putWord(out, id);
    putWord(out, 1);
    putWord(out, static_cast<uint32_t>(valueBits.size()));
    std::vector<uint8_t> field(28, 0);
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 28));
    out.insert(out.end(), field.begin(), field.end());
    for (uint32_t bits : valueBits) putWord(out, bits);
    return out;
}

std::vector<uint8_t> bank(uint32_t id, const std::vector<std::vector<uint8_t>>& programs,
                          int32_t version, int32_t currentProgram) {
    size_t size = kBankHeader;
    for (const auto& p : programs) size += p.size();
    std::vector<uint8_t> out;
    putMagic(out, "CcnK");
    putWord(out, static_cast<uint32_t>(size - 8));
    putMagic(out, "FxBk");
    putWord(out, static_cast<uint32_t>(version));
    putWord(out, id);
    putWord(out, 1);
    putWord(out, static_cast<uint32_t>(programs.size()));
    if (version >= 2) putWord(out, static_cast<uint32_t>(currentProgram));
    out.resize(kBankHeader, 0);
    for (const auto& p : programs) out.insert(out.end(), p.begin(), p.end());
    return out;
}

namespace {

// The header up to the count, as the list forms have it.
void putHeader(std::vector<uint8_t>& out, size_t size, const char (&kind)[5], int32_t version,
               uint32_t id, int32_t count) {
    putMagic(out, "CcnK");
    putWord(out, static_cast<uint32_t>(size - 8));
    putMagic(out, kind);
    putWord(out, static_cast<uint32_t>(version));
    putWord(out, id);
    putWord(out, 1);
    putWord(out, static_cast<uint32_t>(count));
}

}  // namespace

std::vector<uint8_t> presetChunk(uint32_t id, const std::string& name, int32_t count,
                                 const std::vector<uint8_t>& chunk) {
    std::vector<uint8_t> out;
    putHeader(out, 60 + chunk.size(), "FPCh", 1, id, count);
    std::vector<uint8_t> field(28, 0);
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 28));
    out.insert(out.end(), field.begin(), field.end());
    putWord(out, static_cast<uint32_t>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

std::vector<uint8_t> bankChunk(uint32_t id, int32_t count, const std::vector<uint8_t>& chunk,
                               int32_t version, int32_t currentProgram) {
    std::vector<uint8_t> out;
    putHeader(out, kBankHeader + 4 + chunk.size(), "FBCh", version, id, count);
    if (version >= 2) putWord(out, static_cast<uint32_t>(currentProgram));
    out.resize(kBankHeader, 0);
    putWord(out, static_cast<uint32_t>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

namespace {

std::vector<uint8_t> someChunk() {
    std::vector<uint8_t> chunk(40);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 37 + 1);
    return chunk;
}

}  // namespace

std::vector<uint8_t> goodPresetChunk() {
    return presetChunk(kBrakvaneId, "Chunk", kBrakvaneParams, someChunk());
}

std::vector<uint8_t> goodBankChunk() {
    return bankChunk(kBrakvaneId, kBrakvanePrograms, someChunk(), 2, 3);
}

std::vector<uint8_t> goodPreset() {
    return preset(kBrakvaneId, "Good", values(kBrakvaneParams, 0.5f));
}

std::vector<uint8_t> goodBank() {
    std::vector<std::vector<uint8_t>> programs;
    for (int p = 0; p < kBrakvanePrograms; ++p)
        programs.push_back(
            preset(kBrakvaneId, "Program " + std::to_string(p),
                   values(kBrakvaneParams, static_cast<float>(p) / kBrakvanePrograms)));
    return bank(kBrakvaneId, programs);
}

std::vector<DamagedFile> damagedFiles() {
    const std::vector<uint8_t> p = goodPreset(), b = goodBank();
    const uint32_t nan = floatBits(std::numeric_limits<float>::quiet_NaN());
    const uint32_t infinity = floatBits(std::numeric_limits<float>::infinity());
    std::vector<DamagedFile> cases;

    // Cut short at every field boundary, and inside a field.
    std::vector<size_t> presetCuts = {0, 2, 4, 8, 12, 16, 20, 24, 28, 30, 56};
    for (int i = 1; i <= kBrakvaneParams; ++i)
        presetCuts.push_back(56 + 4 * i - (i == kBrakvaneParams ? 1 : 0));
    for (size_t at : presetCuts)
        cases.push_back({"PresetCutAt" + std::to_string(at), false, cut(p, at), "cut short"});
    std::vector<size_t> bankCuts = {0, 4, 8, 12, 16, 20, 24, 28, 100, kBankHeader};
    for (size_t at : {4, 8, 12, 16, 20, 24, 28, 56, 60}) bankCuts.push_back(kBankHeader + at);
    bankCuts.push_back(kBankHeader + 5 * kProgramSize);
    bankCuts.push_back(b.size() - 4);
    bankCuts.push_back(b.size() - 1);
    for (size_t at : bankCuts)
        cases.push_back({"BankCutAt" + std::to_string(at), true, cut(b, at), "cut short"});
    // The same cuts with the size field made to agree: the programs' own fields must catch them.
    for (size_t at : {kBankHeader + 20, kBankHeader + 56, b.size() - 4})
        cases.push_back({"BankCutAt" + std::to_string(at) + "SizeAgreeing", true,
                         withWord(cut(b, at), 4, static_cast<uint32_t>(at - 8)), "cut short"});
    cases.push_back({"PresetCutAt24SizeAgreeing", false, withWord(cut(p, 24), 4, 16), "cut short"});

    // Not a file of this kind.
    cases.push_back({"Text", false, {'h', 'e', 'l', 'l', 'o', '\n'}, "'CcnK'"});
    cases.push_back({"PresetMagic", false, withMagic(p, 0, "CcnX"), "'CcnK'"});
    cases.push_back({"BankMagic", true, withMagic(b, 0, "ccnK"), "'CcnK'"});
    cases.push_back({"PresetKind", false, withMagic(p, 8, "FxCx"), "kind"});
    cases.push_back({"BankKind", true, withMagic(b, 8, "FXBK"), "kind"});
    // A list form's bytes under a chunk form's kind: what stands in the chunk's size is a value.
    cases.push_back({"PresetChunkOfValues", false, withMagic(p, 8, "FPCh"), "chunk size"});
    cases.push_back({"BankChunkOfPrograms", true, withMagic(b, 8, "FBCh"), "chunk size"});
    cases.push_back({"BankGivenAsPreset", false, b, "bank"});
    cases.push_back({"PresetGivenAsBank", true, p, "not a bank"});
    cases.push_back({"PresetVersion0", false, withWord(p, 12, 0), "format version 0"});
    cases.push_back({"PresetVersion3", false, withWord(p, 12, 3), "format version 3"});
    cases.push_back({"BankVersion3", true, withWord(b, 12, 3), "format version 3"});

    // Another plug-in's, or another count.
    cases.push_back({"PresetOfAnotherPlugin", false, withWord(p, 16, kProbeId), "'Prbe'"});
    cases.push_back({"BankOfAnotherPlugin", true, withWord(b, 16, kProbeId), "'Prbe'"});
    cases.push_back({"BankProgramOfAnotherPlugin", true,
                     withWord(b, kBankHeader + 5 * kProgramSize + 16, kProbeId),
                     "program 5: is for the plug-in with unique id 'Prbe'"});
    const int fewer = kBrakvaneParams - 1, more = kBrakvaneParams + 1;
    const std::string holdsFewer = "holds " + std::to_string(fewer) + " parameter";
    const std::string holdsMore = "holds " + std::to_string(more) + " parameter";
    cases.push_back({"PresetOfOneValueTooFew", false, presetOf(fewer), holdsFewer + " values"});
    cases.push_back({"PresetOfOneValueTooMany", false, presetOf(more), holdsMore + " values"});
    cases.push_back({"PresetOf0", false, presetOf(0), "holds 0 parameter values"});
    cases.push_back({"PresetCountNegative", false, withWord(p, 24, 0xFFFFFFFF), "holds -1"});
    cases.push_back({"PresetCountHuge", false, withWord(p, 24, 0x7FFFFFFF), "holds 2147483647"});
    cases.push_back({"BankOfOneProgramTooFew", true, bankOf(kBrakvanePrograms - 1, kBrakvaneParams),
                     "holds " + std::to_string(kBrakvanePrograms - 1) + " programs"});
    cases.push_back({"BankOfOneProgramTooMany", true,
                     bankOf(kBrakvanePrograms + 1, kBrakvaneParams),
                     "holds " + std::to_string(kBrakvanePrograms + 1) + " programs"});
    cases.push_back({"BankOfProgramsOfOneValueTooFew", true, bankOf(kBrakvanePrograms, fewer),
                     "program 0: " + holdsFewer});
    {
        std::vector<std::vector<uint8_t>> programs(kBrakvanePrograms, goodPreset());
        programs[3] = presetOf(more);
        std::vector<uint8_t> mixed = bank(kBrakvaneId, programs);
        cases.push_back({"BankProgramOfOneValueTooMany", true, mixed, "program 3: " + holdsMore});
    }

    // Size fields that disagree with the file: each counts the bytes after itself.
    const std::string presetBytes = std::to_string(p.size());
    const uint32_t presetRest = static_cast<uint32_t>(p.size() - 8);
    cases.push_back(
        {"PresetSizeLarger", false, withWord(p, 4, presetRest + 4), "cut short: its size field"});
    cases.push_back({"PresetSizeSmaller", false, withWord(p, 4, presetRest - 4),
                     "size field makes it " + std::to_string(p.size() - 4) +
                         " bytes long, it has " + presetBytes});
    cases.push_back(
        {"PresetSizeNegative", false, withWord(p, 4, 0xFFFFFFF0), "makes it -8 bytes long"});
    cases.push_back(
        {"PresetSizeHuge", false, withWord(p, 4, 0x7FFFFFFF), "makes it 2147483655 bytes long"});
    {
        std::vector<uint8_t> longer = p;
        longer.insert(longer.end(), 4, 0);
        const std::string longerBytes = std::to_string(longer.size());
        cases.push_back({"PresetWithTrailingBytes", false, withWord(longer, 4, presetRest + 4),
                         "makes it " + longerBytes + " bytes long; a program of " +
                             std::to_string(kBrakvaneParams) + " values takes " + presetBytes});
        cases.push_back({"PresetWithTrailingBytesOnly", false, longer,
                         "makes it " + presetBytes + " bytes long, it has " + longerBytes});
    }
    cases.push_back(
        {"BankSizeLarger", true, withWord(b, 4, static_cast<uint32_t>(b.size())), "cut short"});
    cases.push_back({"BankSizeSmaller", true, withWord(b, 4, static_cast<uint32_t>(b.size() - 12)),
                     "size field"});
    {
        std::vector<uint8_t> longer = b;
        longer.insert(longer.end(), 8, 0);
        cases.push_back({"BankWithTrailingBytes", true,
                         withWord(longer, 4, static_cast<uint32_t>(longer.size() - 8)),
                         "8 bytes follow its last program"});
    }
    cases.push_back(
        {"BankProgramSizeLies", true,
         withWord(b, kBankHeader + 2 * kProgramSize + 4,
                  static_cast<uint32_t>(kProgramSize - 8 + 4)),
         "program 2: its size field makes it " + std::to_string(kProgramSize + 4) + " bytes long"});
    cases.push_back({"BankProgramMagic", true, withMagic(b, kBankHeader + 7 * kProgramSize, "XcnK"),
                     "program 7 does not start with 'CcnK'"});
    cases.push_back({"BankProgramIsABank", true,
                     withMagic(b, kBankHeader + 7 * kProgramSize + 8, "FxBk"),
                     "program 7: holds a bank"});
    cases.push_back({"BankCurrentProgramPastTheEnd", true,
                     withWord(withWord(b, 12, 2), 28, kBrakvanePrograms), "current"});
    cases.push_back({"BankCurrentProgramNegative", true,
                     withWord(withWord(b, 12, 2), 28, 0xFFFFFFFF), "current"});

    // Values that are no numbers.
    cases.push_back(
        {"PresetNaN", false, withWord(p, 56 + 4 * 4, nan), "parameter 4 is not a number"});
    const int last = kBrakvaneParams - 1;
    cases.push_back({"PresetInfinity", false, withWord(p, 56 + 4 * last, infinity),
                     "parameter " + std::to_string(last) + " is infinite"});
    cases.push_back(
        {"PresetMinusInfinity", false, withWord(p, 56, 0xFF800000), "parameter 0 is infinite"});
    cases.push_back({"BankNaN", true, withWord(b, kBankHeader + 9 * kProgramSize + 56, nan),
                     "program 9: the value of parameter 0 is not a number"});

    // The chunk forms: the chunk's size must end the file; ids and versions as in the list form.
    const std::vector<uint8_t> pc = goodPresetChunk(), bc = goodBankChunk();
    for (size_t at : {size_t{28}, size_t{56}, size_t{58}, size_t{60}, size_t{80}, pc.size() - 1})
        cases.push_back({"PresetChunkCutAt" + std::to_string(at), false, cut(pc, at), "cut short"});
    for (size_t at : {kBankHeader, kBankHeader + 2, kBankHeader + 4, bc.size() - 1})
        cases.push_back({"BankChunkCutAt" + std::to_string(at), true, cut(bc, at), "cut short"});
    cases.push_back({"PresetChunkSizeLarger", false, withWord(pc, 56, 41),
                     "cut short: its chunk size says 41 bytes, 40 follow it"});
    cases.push_back({"PresetChunkSizeSmaller", false, withWord(pc, 56, 39),
                     "its chunk size says 39 bytes, 40 follow it"});
    cases.push_back({"PresetChunkSizeNegative", false, withWord(pc, 56, 0xFFFFFFFF),
                     "its chunk size says -1 bytes"});
    cases.push_back({"BankChunkSizeSmaller", true, withWord(bc, kBankHeader, 0),
                     "its chunk size says 0 bytes, 40 follow it"});
    cases.push_back({"PresetChunkOfAnotherPlugin", false, withWord(pc, 16, kProbeId), "'Prbe'"});
    cases.push_back({"BankChunkOfAnotherPlugin", true, withWord(bc, 16, kProbeId), "'Prbe'"});
    cases.push_back({"PresetChunkVersion3", false, withWord(pc, 12, 3), "format version 3"});
    cases.push_back({"BankChunkVersion0", true, withWord(bc, 12, 0), "format version 0"});
    cases.push_back({"BankChunkCurrentProgramPastTheEnd", true, withWord(bc, 28, kBrakvanePrograms),
                     "as its current one"});
    cases.push_back({"BankChunkGivenAsPreset", false, bc, "holds a bank of programs ('FBCh')"});
    cases.push_back({"PresetChunkGivenAsBank", true, pc, "holds one program ('FPCh'), not a bank"});
    cases.push_back({"BankProgramIsAChunk", true,
                     withMagic(b, kBankHeader + 7 * kProgramSize + 8, "FPCh"),
                     "program 7: holds an opaque chunk"});
    return cases;
}

}  // namespace program_bytes
