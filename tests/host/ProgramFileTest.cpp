// The host library's program files against files put together byte by byte from the published
// layout, in the list form and the chunk form: it writes exactly those bytes, reads back what they
// hold, and refuses every damaged file with its reason, reading nothing past its end.
#include <gtest/gtest.h>

#include <tuple>

#include "ProgramFile.h"
#include "ProgramFileBytes.h"

namespace {

using namespace program_bytes;

const vsthost::ProgramFileShape kBrakvane{static_cast<int32_t>(kBrakvaneId), kBrakvaneParams,
                                          kBrakvanePrograms};

// Program p of a test bank: values that differ per index and per program, some outside 0 to 1
// as a plug-in's readings may be.
vsthost::ProgramValues testProgram(int p) {
    vsthost::ProgramValues program;
    program.name = "Program " + std::to_string(p);
    for (int i = 0; i < kBrakvaneParams; ++i)
        program.values.push_back(static_cast<float>(i * 16 + p) / 512.0f - (i == 5 ? 1.0f : 0.0f));
    program.values[12] = 2.0f;
    return program;
}

std::vector<uint32_t> bits(const std::vector<float>& values) {
    std::vector<uint32_t> out;
    for (float v : values) out.push_back(floatBits(v));
    return out;
}

std::vector<uint8_t> byHand(const vsthost::ProgramValues& program) {
    return preset(kBrakvaneId, program.name, bits(program.values));
}

TEST(ProgramFileTest, WritesThePublishedLayout) {
    const vsthost::ProgramValues one = testProgram(3);
    EXPECT_EQ(vsthost::presetBytes(one, static_cast<int32_t>(kBrakvaneId), 1), byHand(one));

    std::vector<vsthost::ProgramValues> programs;
    std::vector<std::vector<uint8_t>> hand;
    for (int p = 0; p < kBrakvanePrograms; ++p) {
        programs.push_back(testProgram(p));
        hand.push_back(byHand(programs.back()));
    }
    EXPECT_EQ(vsthost::bankBytes(programs, static_cast<int32_t>(kBrakvaneId), 1),
              bank(kBrakvaneId, hand));
}

TEST(ProgramFileTest, ReadsWhatThePublishedLayoutHolds) {
    vsthost::ProgramValues read;
    std::string error;
    const vsthost::ProgramValues one = testProgram(7);
    ASSERT_TRUE(vsthost::readPreset(byHand(one), kBrakvane, &read, &error)) << error;
    EXPECT_EQ(read.name, one.name);
    EXPECT_EQ(read.values, one.values);

    std::vector<std::vector<uint8_t>> hand;
    for (int p = 0; p < kBrakvanePrograms; ++p) hand.push_back(byHand(testProgram(p)));
    for (const auto& [version, current, expected] :
         {std::tuple{1, 9, -1}, std::tuple{2, 9, 9}, std::tuple{2, 0, 0}}) {
        SCOPED_TRACE("format " + std::to_string(version));
        vsthost::BankValues b;
        ASSERT_TRUE(
            vsthost::readBank(bank(kBrakvaneId, hand, version, current), kBrakvane, &b, &error))
            << error;
        EXPECT_EQ(b.currentProgram, expected);
        ASSERT_EQ(b.programs.size(), static_cast<size_t>(kBrakvanePrograms));
        for (int p = 0; p < kBrakvanePrograms; ++p) {
            EXPECT_EQ(b.programs[p].name, testProgram(p).name);
            EXPECT_EQ(b.programs[p].values, testProgram(p).values);
        }
    }
}

TEST(ProgramFileTest, KeepsTwentySevenBytesOfAName) {
    const std::string full(28, 'n');  // fills the field, without its zero
    std::vector<uint8_t> file = preset(kBrakvaneId, full, bits(testProgram(0).values));
    vsthost::ProgramValues read;
    std::string error;
    ASSERT_TRUE(vsthost::readPreset(file, kBrakvane, &read, &error)) << error;
    EXPECT_EQ(read.name, full);
    const std::vector<uint8_t> written =
        vsthost::presetBytes(read, static_cast<int32_t>(kBrakvaneId), 1);
    file[28 + 27] = 0;
    EXPECT_EQ(written, file);
}

TEST(ProgramFileTest, TakesAnyVersionOfThePlugin) {
    std::vector<uint8_t> file = byHand(testProgram(1));
    file[20] = 0x12;  // fxVersion 0x12000001
    vsthost::ProgramValues read;
    std::string error;
    EXPECT_TRUE(vsthost::readPreset(file, kBrakvane, &read, &error)) << error;
}

// The chunk forms by hand, both ways: a program's name and chunk, a bank's chunk and the current
// program that format 2 names. The counts are the plug-in's, written but not judged.
TEST(ProgramFileTest, WritesAndReadsTheChunkForms) {
    std::vector<uint8_t> chunk(300);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> preset =
        presetChunk(kBrakvaneId, "In a chunk", kBrakvaneParams, chunk);
    const std::vector<uint8_t> bank = bankChunk(kBrakvaneId, kBrakvanePrograms, chunk, 2, 11);
    EXPECT_EQ(vsthost::presetChunkBytes("In a chunk", chunk, kBrakvane, 1), preset);
    EXPECT_EQ(vsthost::bankChunkBytes(chunk, 11, kBrakvane, 1), bank);

    std::string error;
    vsthost::ProgramValues p;
    ASSERT_TRUE(vsthost::readPreset(preset, kBrakvane, &p, &error)) << error;
    EXPECT_TRUE(p.isChunk);
    EXPECT_EQ(p.name, "In a chunk");
    EXPECT_EQ(p.chunk, chunk);
    EXPECT_TRUE(p.values.empty());
    for (const auto& [version, current, expected] :
         {std::tuple{1, 11, -1}, std::tuple{2, 11, 11}, std::tuple{2, 0, 0}}) {
        SCOPED_TRACE("format " + std::to_string(version));
        vsthost::BankValues b;
        ASSERT_TRUE(vsthost::readBank(bankChunk(kBrakvaneId, 0, chunk, version, current), kBrakvane,
                                      &b, &error))
            << error;
        EXPECT_TRUE(b.isChunk);
        EXPECT_EQ(b.chunk, chunk);
        EXPECT_EQ(b.currentProgram, expected);
        EXPECT_TRUE(b.programs.empty());
    }
    // An empty chunk is the plug-in's to judge too.
    ASSERT_TRUE(vsthost::readPreset(presetChunk(kBrakvaneId, "", 0, {}), kBrakvane, &p, &error))
        << error;
    EXPECT_TRUE(p.chunk.empty());
}

class DamagedFileTest : public ::testing::TestWithParam<DamagedFile> {};

TEST_P(DamagedFileTest, IsRefusedWithItsReason) {
    const DamagedFile& f = GetParam();
    // A copy of exactly its size: AddressSanitizer sees any read past its end.
    const std::vector<uint8_t> bytes(f.bytes.begin(), f.bytes.end());
    std::string error;
    bool read;
    if (f.isBank) {
        vsthost::BankValues b;
        read = vsthost::readBank(bytes, kBrakvane, &b, &error);
    } else {
        vsthost::ProgramValues p;
        read = vsthost::readPreset(bytes, kBrakvane, &p, &error);
    }
    EXPECT_FALSE(read);
    EXPECT_NE(error.find(f.reason), std::string::npos) << "\"" << f.reason << "\" in: " << error;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest, ::testing::ValuesIn(damagedFiles()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
