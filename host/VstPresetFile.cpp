/*
 * Turns a preset's component and controller states into the bytes of a .vstpreset file and back.
 * The writer lays the file out front to back and fills in the list's offset last; the reader goes
 * from header to list to data. get and sameId check no bounds, so the reader tests every offset
 * and size before it reads through them.
 */
#include "VstPresetFile.h"

#include <cctype>
#include <cstring>

namespace vst3host {

namespace {

constexpr char kHeaderId[4] = {'V', 'S', 'T', '3'};
constexpr char kListId[4] = {'L', 'i', 's', 't'};
constexpr char kComponentId[4] = {'C', 'o', 'm', 'p'};
constexpr char kControllerId[4] = {'C', 'o', 'n', 't'};
constexpr int32_t kFormatVersion = 1;
constexpr size_t kClassIdSize = 32;
// The offset field stands at 4 + 4 + 32 = 40, which makes the header 48 bytes and each list entry
// 20.
constexpr size_t kListOffsetAt = 4 + 4 + kClassIdSize;
constexpr size_t kHeaderSize = kListOffsetAt + 8;
constexpr size_t kEntrySize = 4 + 8 + 8;

void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Each byte is widened before the shift: as a promoted int it couldn't be shifted by 32 or more.
uint64_t get(const std::vector<uint8_t>& in, size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[at + i]) << (8 * i);
    return value;
}

bool sameId(const std::vector<uint8_t>& in, size_t at, const char (&id)[4]) {
    return std::memcmp(in.data() + at, id, 4) == 0;
}

}  // namespace

// Each byte gives its high digit first, so 0x3F becomes 3F, and sixteen bytes fill the
// kClassIdSize characters.
std::string classIdText(const vst3::Uid& cid) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int place = 0; place < 16; ++place) {
        // The words' byte at this place, wherever this platform keeps it in memory.
        const auto byte = static_cast<uint8_t>(cid.bytes[vst3::detail::uidSourceByte(place)]);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::vector<uint8_t> vstPresetBytes(const vst3::Uid& cid, const VstPreset& preset) {
    std::vector<uint8_t> out(kHeaderId, kHeaderId + 4);
    put(out, kFormatVersion, 4);
    const std::string id = classIdText(cid);
    out.insert(out.end(), id.begin(), id.end());
    put(out, 0, 8);  // the list's offset, once known

    struct Entry {
        const char* id;
        uint64_t offset, size;
    };
    std::vector<Entry> entries;
    // The offset is taken before the data is appended, so it marks the chunk's first byte. The
    // component comes first and thus starts at 48.
    auto chunk = [&](const char(&chunkId)[4], const std::vector<uint8_t>& data) {
        entries.push_back({chunkId, out.size(), data.size()});
        out.insert(out.end(), data.begin(), data.end());
    };
    chunk(kComponentId, preset.component);
    if (preset.controller) chunk(kControllerId, *preset.controller);

    const uint64_t list = out.size();
    // Overwrites the eight zeros reserved above without moving anything. With 100 bytes of
    // component and 20 of controller, the list starts at 48 + 120 = 168.
    for (int i = 0; i < 8; ++i) out[kListOffsetAt + i] = static_cast<uint8_t>(list >> (8 * i));
    out.insert(out.end(), kListId, kListId + 4);
    put(out, entries.size(), 4);
    for (const Entry& e : entries) {
        out.insert(out.end(), e.id, e.id + 4);
        put(out, e.offset, 8);
        put(out, e.size, 8);
    }
    return out;
}

bool readVstPreset(const std::vector<uint8_t>& bytes, const vst3::Uid& cid, VstPreset* preset,
                   std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (bytes.size() < kHeaderSize)
        return fail("too short for a .vstpreset header (" + std::to_string(bytes.size()) +
                    " bytes)");
    if (!sameId(bytes, 0, kHeaderId)) return fail("not a .vstpreset file (no 'VST3' header)");
    std::string id(bytes.begin() + 8, bytes.begin() + 8 + kClassIdSize);
    // Lets a file with lower-case digits match, as classIdText gives upper case.
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string ours = classIdText(cid);
    if (id != ours) return fail("a preset of another plug-in (class " + id + ", not " + ours + ")");

    const uint64_t list = get(bytes, kListOffsetAt, 8);
    // list is compared with the size before the subtraction, which could otherwise wrap around.
    // The last 8 bytes are the list's id and count.
    if (list < kHeaderSize || list > bytes.size() || bytes.size() - list < 8)
        return fail("its chunk list lies outside the file");
    if (!sameId(bytes, list, kListId)) return fail("no chunk list where its header says");
    const uint64_t count = get(bytes, list + 4, 4);
    // Counts the whole entries that fit: 50 bytes after the list's header hold two, so a count of
    // 3 is refused.
    if (count > (bytes.size() - list - 8) / kEntrySize)
        return fail("its chunk list runs past the end of the file");

    VstPreset read;
    bool component = false;
    for (uint64_t i = 0; i < count; ++i) {
        const size_t at = list + 8 + i * kEntrySize;
        const uint64_t offset = get(bytes, at + 4, 8), size = get(bytes, at + 12, 8);
        // Testing offset > list first keeps list - offset from wrapping, and comparing size with
        // that difference avoids a sum that could overflow. With the list at 168, a chunk at 148
        // may hold up to 20 bytes.
        if (offset < kHeaderSize || offset > list || size > list - offset)
            return fail("chunk " + std::to_string(i) + " lies outside the data area");
        const std::vector<uint8_t> data(bytes.begin() + offset, bytes.begin() + offset + size);
        // The first chunk of each id counts; repeats and unknown ids are passed over, though their
        // bounds are still checked.
        if (sameId(bytes, at, kComponentId) && !component) {
            read.component = data;
            component = true;
        } else if (sameId(bytes, at, kControllerId) && !read.controller) {
            read.controller = data;
        }
    }
    // A flag rather than a test for empty data, because a component chunk of size 0 is accepted.
    if (!component) return fail("holds no component state");
    // Written only after every check has passed, so a failed read leaves the caller's preset
    // unchanged.
    if (preset) *preset = std::move(read);
    return true;
}

}  // namespace vst3host
