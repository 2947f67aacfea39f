// .vstpreset files as hosts exchange them: the class id as its text, both states round-trip, and
// a file with chunks of other kinds (a host's meta information) or in another order still reads.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "Identity.h"
#include "VstPresetFile.h"

namespace {

vst3::Uid ours() {
    const uint32_t* w = identity::kVst3ProcessorId;
    return vst3::makeUid(w[0], w[1], w[2], w[3]);
}

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

void put(std::vector<uint8_t>& out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

TEST(VstPresetFileTest, NamesTheClassByItsFourWordsInHexadecimal) {
    // The words as published, whatever order this platform keeps the bytes in.
    EXPECT_EQ(vst3host::classIdText(ours()), "2DE17F40710447DBB0E3FDC0ED641D85");
}

TEST(VstPresetFileTest, BothStatesRoundTrip) {
    for (const bool withController : {false, true}) {
        vst3host::VstPreset preset;
        preset.component = bytes("component state");
        if (withController) preset.controller = bytes("controller");
        const std::vector<uint8_t> file = vst3host::vstPresetBytes(ours(), preset);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 8), std::string("VST3\1\0\0\0", 8));
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 40), vst3host::classIdText(ours()));
        vst3host::VstPreset read;
        std::string error;
        ASSERT_TRUE(vst3host::readVstPreset(file, ours(), &read, &error)) << error;
        EXPECT_EQ(read.component, preset.component);
        EXPECT_EQ(read.controller, preset.controller);
    }
}

TEST(VstPresetFileTest, ReadsAHostsFileWithMetaInformationAndChunksInAnotherOrder) {
    // Written by hand from the layout: the controller's chunk first, then a meta chunk, then the
    // component's; the class id in lower case.
    std::string id = vst3host::classIdText(ours());
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<uint8_t> file = bytes("VST3");
    put(file, 1, 4);
    file.insert(file.end(), id.begin(), id.end());
    const size_t listAt = file.size();
    put(file, 0, 8);
    const std::vector<std::pair<std::string, std::string>> chunks = {
        {"Cont", "ctl"}, {"Info", "<MetaInfo/>"}, {"Comp", "state"}};
    std::vector<std::pair<uint64_t, uint64_t>> places;
    for (const auto& [name, data] : chunks) {
        places.push_back({file.size(), data.size()});
        file.insert(file.end(), data.begin(), data.end());
    }
    const uint64_t list = file.size();
    for (int i = 0; i < 8; ++i) file[listAt + i] = static_cast<uint8_t>(list >> (8 * i));
    file.insert(file.end(), {'L', 'i', 's', 't'});
    put(file, chunks.size(), 4);
    for (size_t k = 0; k < chunks.size(); ++k) {
        file.insert(file.end(), chunks[k].first.begin(), chunks[k].first.end());
        put(file, places[k].first, 8);
        put(file, places[k].second, 8);
    }
    vst3host::VstPreset read;
    std::string error;
    ASSERT_TRUE(vst3host::readVstPreset(file, ours(), &read, &error)) << error;
    EXPECT_EQ(read.component, bytes("state"));
    EXPECT_EQ(read.controller, bytes("ctl"));
}

}  // namespace
