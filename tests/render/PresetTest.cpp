// Program files through the renderer: saved (ours as chunks) and loaded back they give the same
// plug-in (the same --list) and the same render, sample for sample, bit for bit; a file of values
// written here by hand from the published layout loads as the values it holds; the settings apply
// in their documented order whatever the command line's; every damaged file, and every chunk the
// plug-in does not take, is refused with exit 9, and nothing is written.
#include <fstream>
#include <sstream>

#include "ProgramFileBytes.h"
#include "RendererSupport.h"
#include "StateRecord.h"

namespace render_test {
namespace {

using program_bytes::floatBits;

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// --list's table of parameters, without the program list above it.
std::string parameterRows(const std::string& listing) {
    const size_t at = listing.find("\nParameters (");
    EXPECT_NE(at, std::string::npos) << listing;
    return at == std::string::npos ? "" : listing.substr(at);
}

// The row of index 0, Freq, of --list's table.
std::string freqRow(const std::string& listing) {
    const std::vector<std::string> rows = lines(parameterRows(listing));
    return rows.size() > 3 ? rows[3] : "";
}

class Presets : public RendererTest {
protected:
    void SetUp() override {
        writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100,
                   testSignal(2, 30000, 4));
    }
    std::string succeed(const std::vector<std::string>& args) const {
        const Outcome r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    }
    // A render of in.wav with these settings: its format and the bytes of its samples (the
    // file's own bytes hold the time of writing, in the peak chunk of float WAV).
    std::string render(const std::vector<std::string>& settings, const std::string& name) const {
        succeed(settings + std::vector<std::string>{"-q", path("in.wav"), path(name)});
        const Audio a = readAudio(path(name));
        EXPECT_GT(a.frames(), 0) << name;
        std::ostringstream s;
        s << a.info.format << " " << a.info.samplerate << " " << a.info.channels << "\n";
        s.write(reinterpret_cast<const char*>(a.samples.data()),
                static_cast<std::streamsize>(a.samples.size() * sizeof(float)));
        return s.str();
    }
    std::string listing(const std::vector<std::string>& settings) const {
        return succeed(settings + std::vector<std::string>{"--list"});
    }
};

TEST_F(Presets, SavedAndLoadedGiveTheSameRenderAndListing) {
    // The synchronised LFO at a rate of its own: kept only if Sync is set before the rate.
    const std::vector<std::string> settings = {"--program", "Funky",
                                               "--set",     "Q=0.7",
                                               "--set",     "Sync=1",
                                               "--set",     "LFO Rate=0.6",
                                               "--set",     "LFO Multiple=0.5",
                                               "--set",     "Modulation=0.5",
                                               "--set",     "Attack=0.3",
                                               "--set",     "Midi Note Range=0.25"};
    const std::string plain = render(settings, "plain.wav");
    EXPECT_TRUE(render(settings + std::vector<std::string>{"--save-preset", path("p.fxp")},
                       "saving.wav") == plain)
        << "saving changed what is heard";
    // Our programs are chunks: the file holds the state record after its header.
    EXPECT_EQ(testing_support::readFile(path("p.fxp")).size(), 60u + state_record::kSize);
    EXPECT_TRUE(render({"--preset", path("p.fxp")}, "loaded.wav") == plain);
    EXPECT_FALSE(render({"--program", "Funky"}, "funky.wav") == plain)
        << "the settings are not heard";

    const std::string expected = listing(settings);
    EXPECT_EQ(listing({"--program", "1", "--preset", path("p.fxp")}), expected);
    // The chunk holds its program: loaded on another one, it returns to Funky.
    EXPECT_EQ(listing({"--program", "5", "--preset", path("p.fxp")}), expected);
}

TEST_F(Presets, BankSavedAndLoadedGivesEveryProgramBack) {
    const std::vector<std::string> settings = {"--program", "Scram", "--set", "Freq=0.9",
                                               "--set",     "Q=0.3", "--set", "Beat=0.9"};
    const std::string plain = render(settings, "plain.wav");
    EXPECT_TRUE(render(settings + std::vector<std::string>{"--save-bank", path("b.fxb")},
                       "saving.wav") == plain)
        << "saving, which selects every program, changed what is heard";
    EXPECT_EQ(testing_support::readFile(path("b.fxb")).size(), 160u + bank_record::kSize);
    EXPECT_TRUE(render({"--bank", path("b.fxb"), "--program", "2"}, "loaded.wav") == plain);
    EXPECT_EQ(listing({"--bank", path("b.fxb"), "--program", "scram"}), listing(settings));
    for (int p = 0; p < kNumPrograms; ++p) {
        if (p == 2) continue;
        SCOPED_TRACE("program " + std::to_string(p));
        EXPECT_EQ(listing({"--bank", path("b.fxb"), "--program", std::to_string(p)}),
                  listing({"--program", std::to_string(p)}));
    }
}

TEST_F(Presets, SavingAloneWritesTheFilesAndSaysSo) {
    const std::string out = succeed(
        {"--program", "Morvo", "--save-preset", path("p.fxp"), "--save-bank", path("b.fxb")});
    const std::string program = "a chunk of " + std::to_string(state_record::kSize) + " bytes\n";
    EXPECT_EQ(out, path("p.fxp") + ": program \"Morvo\", " + program + path("b.fxb") + ": " +
                       std::to_string(kNumPrograms) + " programs in a chunk of " +
                       std::to_string(bank_record::kSize) + " bytes\n");
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"b.fxb", "in.wav", "p.fxp"}));
    const Outcome r = run({"--save-preset", path("q.fxp"), path("in.wav"), path("out.wav")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\n" + path("q.fxp") + ": program \"Scr1\", " + program),
              std::string::npos)
        << r.out;
    // The same header for either; each with the name of its program.
    const std::string morvo = testing_support::readFile(path("p.fxp"));
    const std::string scr1 = testing_support::readFile(path("q.fxp"));
    EXPECT_EQ(morvo.compare(0, 28, scr1, 0, 28), 0);
    EXPECT_EQ(morvo.compare(28, 5, "Morvo"), 0);
    EXPECT_EQ(scr1.compare(28, 4, "Scr1"), 0);
}

// One value of the hand-made file: its parameter, its bits as the file holds them, and the same
// number as a decimal for --set.
struct HandValue {
    int32_t index;
    uint32_t bits;
    const char* decimal;
};

// Every parameter not listed holds 0, the readouts and the spare among them: they read back 0 at
// rest whatever is set. Freq Alt holds Freq's value, which it sets too.
const HandValue kHandValues[] = {
    {kFreq, 0x3F400000, "0.75"},
    {kQ, 0x3F200000, "0.625"},
    {kSens, 0x3E000000, "0.125"},
    {kFreqAlt, 0x3F400000, "0.75"},
    {kBitCrush, 0x3F000000, "0.5"},
    {kModSource, 0x3F000000, "0.5"},
    {kSync, 0x3F800000, "1"},
    {kLfoRateMultiple, 0x3F000000, "0.5"},
    {kBeat, 0x3F400000, "0.75"},
    {kAttack, 0x3E800000, "0.25"},
    {kRelease, 0x3F000000, "0.5"},
    {kVolume, 0x3F800000, "1"},
    {kMidiNoteRange, 0x3F000000, "0.5"},
    {kLfoEffect, 0x3F000000, "0.5"},
    {kLfoRate, 0x3E800000, "0.25"},
    {kEnvEffect, 0x3F400000, "0.75"},
    {kScrambleWet, 0x3F800000, "1"},
    {kMix, 0x3E800000, "0.25"},
    {kOutputVolume, 0x3F000000, "0.5"},
};

TEST_F(Presets, HandMadeFileLoadsTheValuesItHolds) {
    std::vector<HandValue> values(kNumParams);
    for (int32_t i = 0; i < kNumParams; ++i) values[i] = {i, 0x00000000, "0"};
    for (const HandValue& v : kHandValues) values[v.index] = v;

    // 'CcnK'; the size of the rest; 'FxCk'; format version 1; the plug-in's id; plug-in version
    // 1; the number of values; the name in 28 bytes; the values. Every number big-endian.
    std::vector<uint8_t> file = {'C', 'c', 'n', 'K'};
    program_bytes::putWord(file, 48 + 4 * kNumParams);
    file.insert(file.end(), {'F', 'x', 'C', 'k'});
    program_bytes::putWord(file, 1);
    program_bytes::putWord(file, program_bytes::kBrakvaneId);
    program_bytes::putWord(file, 1);
    program_bytes::putWord(file, kNumParams);
    const char name[28] = "Hand Made";
    file.insert(file.end(), name, name + sizeof name);
    std::vector<std::string> asSet;
    for (const HandValue& v : values) {
        program_bytes::putWord(file, v.bits);
        asSet =
            asSet + std::vector<std::string>{"--set", std::to_string(v.index) + "=" + v.decimal};
    }
    ASSERT_EQ(file.size(), 56u + 4 * kNumParams);
    writeBytes(path("hand.fxp"), file);

    const std::string loaded = listing({"--preset", path("hand.fxp")});
    EXPECT_NE(loaded.find("*   0  Hand Made\n"), std::string::npos) << loaded;
    const std::vector<std::string> rows = lines(parameterRows(loaded));
    // The empty line, the title, the heading, the rows.
    ASSERT_EQ(rows.size(), 3u + kNumParams);
    for (int32_t i = 0; i < kNumParams; ++i) {
        char value[32];
        std::snprintf(value, sizeof value, " %.6f ", std::stod(values[i].decimal));
        EXPECT_NE((rows[3 + i] + " ").find(value), std::string::npos) << rows[3 + i];
    }
    // The same as setting each value in index order.
    EXPECT_EQ(parameterRows(loaded), parameterRows(listing(asSet)));
    const std::string heard = render({"--preset", path("hand.fxp")}, "hand.wav");
    EXPECT_TRUE(heard == render(asSet, "set.wav"));
    EXPECT_FALSE(heard == render({}, "plain.wav")) << "the file's values are not heard";
}

TEST_F(Presets, BankNamesItsProgramsAndPlaysItsCurrentOne) {
    std::vector<std::vector<uint8_t>> programs;
    for (int p = 0; p < kNumPrograms; ++p)
        programs.push_back(program_bytes::preset(
            program_bytes::kBrakvaneId, "Bank " + std::to_string(p),
            std::vector<uint32_t>(kNumParams, floatBits(static_cast<float>(p) / 16.0f))));
    writeBytes(path("v2.fxb"), program_bytes::bank(program_bytes::kBrakvaneId, programs, 2, 5));
    writeBytes(path("v1.fxb"), program_bytes::bank(program_bytes::kBrakvaneId, programs, 1));

    const std::string current = listing({"--bank", path("v2.fxb")});
    for (int p = 0; p < kNumPrograms; ++p)
        EXPECT_NE(current.find((p == 5 ? "* " : "  ") + std::string(p < 10 ? "  " : " ") +
                               std::to_string(p) + "  Bank " + std::to_string(p) + "\n"),
                  std::string::npos)
            << p << "\n"
            << current;
    EXPECT_NE(freqRow(current).find(" 0.312500 "), std::string::npos) << current;
    EXPECT_NE(listing({"--bank", path("v1.fxb")}).find("*   0  Bank 0\n"), std::string::npos);
    const std::string chosen = listing({"--bank", path("v2.fxb"), "--program", "bank 7"});
    EXPECT_NE(chosen.find("*   7  Bank 7\n"), std::string::npos) << chosen;
    EXPECT_NE(freqRow(chosen).find(" 0.437500 "), std::string::npos) << chosen;
    // The bank's names replace the plug-in's.
    const Outcome r = run({"--bank", path("v2.fxb"), "--program", "Funky", "--list"});
    EXPECT_EQ(r.code, 8) << r.err;
}

TEST_F(Presets, ApplyInTheirOrderWhateverTheCommandLine) {
    using program_bytes::kProbeId;
    // The probe has three parameters: Gain, Tone and T one.
    writeBytes(path("probe.fxb"),
               program_bytes::bank(
                   kProbeId, {program_bytes::preset(kProbeId, "A", {floatBits(0.125f), 0, 0}),
                              program_bytes::preset(kProbeId, "B", {floatBits(0.25f), 0, 0}),
                              program_bytes::preset(kProbeId, "C",
                                                    {floatBits(0.375f), floatBits(0.5f), 0})}));
    writeBytes(path("probe.fxp"),
               program_bytes::preset(kProbeId, "D",
                                     {floatBits(0.625f), floatBits(0.75f), floatBits(1.0f)}));
    const std::string log = path("probe.log");
    const Outcome r =
        run({"--plugin", PROBE_PLUGIN, "--set", "1=0.875", "--preset", path("probe.fxp"),
             "--program", "C", "--bank", path("probe.fxb"), "--list"},
            {"BRAKVANE_PROBE_LOG=" + log});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> expected = {
        "open",          "rate 44100",    "blocksize 512",               // set-up
        "program 0",     "param 0 0.125", "param 1 0",     "param 2 0",  // the bank, with
        "program 1",     "param 0 0.25",  "param 1 0",     "param 2 0",  // the one that
        "program 2",     "param 0 0.375", "param 1 0.5",   "param 2 0",  // plays last
        "param 0 0.625", "param 1 0.75",  "param 2 1",                   // the preset
        "param 1 0.875",                                                 // --set
        "close"};
    EXPECT_EQ(lines(testing_support::readFile(log)), expected);

    // The probe's file is not Brakvane's.
    const Outcome wrong = run({"--preset", path("probe.fxp"), "--list"});
    EXPECT_EQ(wrong.code, 9);
    EXPECT_NE(wrong.err.find("'Prbe'"), std::string::npos) << wrong.err;
}

// A program renamed by a file of values stands in the bank's chunk under its new name, which
// --program finds once the chunk is loaded.
TEST_F(Presets, ABankChunkNamesItsProgramsAsThePluginHoldsThem) {
    writeBytes(path("named.fxp"),
               program_bytes::preset(program_bytes::kBrakvaneId, "Renamed",
                                     std::vector<uint32_t>(kNumParams, floatBits(0.25f))));
    succeed({"--program", "5", "--preset", path("named.fxp"), "--save-bank", path("b.fxb")});
    const std::string renamed = listing({"--bank", path("b.fxb"), "--program", "renamed"});
    EXPECT_NE(renamed.find("*   5  Renamed\n"), std::string::npos) << renamed;
    EXPECT_NE(freqRow(renamed).find(" 0.250000 "), std::string::npos) << renamed;
    const std::string other = listing({"--bank", path("b.fxb"), "--program", "Morvo"});
    EXPECT_NE(other.find("    5  Renamed\n*   6  Morvo\n"), std::string::npos) << other;
    EXPECT_EQ(run({"--bank", path("b.fxb"), "--program", "Woaww", "--list"}).code, 8)
        << "the bank's names replace the plug-in's";
}

// A chunk for a plug-in whose programs are not chunks, and one that ours refuses.
TEST_F(Presets, ChunksThePluginDoesNotTakeAreRefused) {
    using program_bytes::kProbeId;
    writeBytes(path("probe.fxp"),
               program_bytes::presetChunk(kProbeId, "Chunk", 3, std::vector<uint8_t>(8, 1)));
    writeBytes(path("probe.fxb"),
               program_bytes::bankChunk(kProbeId, 3, std::vector<uint8_t>(8, 1)));
    writeBytes(path("junk.fxp"), program_bytes::goodPresetChunk());
    writeBytes(path("junk.fxb"), program_bytes::goodBankChunk());
    const std::string kNotChunks =
        "holds an opaque chunk, and the plug-in's programs are not chunks";
    const struct {
        std::vector<std::string> args;
        std::string file, reason;
    } cases[] = {
        {{"--plugin", PROBE_PLUGIN, "--preset", path("probe.fxp")}, "probe.fxp", kNotChunks},
        {{"--plugin", PROBE_PLUGIN, "--bank", path("probe.fxb")}, "probe.fxb", kNotChunks},
        {{"--preset", path("junk.fxp")}, "junk.fxp", "the plug-in refused its chunk"},
        {{"--bank", path("junk.fxb")}, "junk.fxb", "the plug-in refused its chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome r = run(c.args + std::vector<std::string>{"--save-preset", path("p.fxp"),
                                                                path("in.wav"), path("out.wav")});
        EXPECT_EQ(r.code, 9) << r.err;
        EXPECT_EQ(r.err, "brakvane-render: " + path(c.file) + ": " + c.reason + "\n");
        EXPECT_EQ(
            listFolder(dir.path()),
            (std::vector<std::string>{"in.wav", "junk.fxb", "junk.fxp", "probe.fxb", "probe.fxp"}));
    }
}

class DamagedFiles : public RendererTest,
                     public ::testing::WithParamInterface<program_bytes::DamagedFile> {};

TEST_P(DamagedFiles, AreRefusedWithExit9AndNothingWritten) {
    const program_bytes::DamagedFile& f = GetParam();
    writeAudio(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, testSignal(2, 2000, 2));
    std::ofstream(path("out.wav")) << "an earlier render";
    const std::string file = path(f.isBank ? "damaged.fxb" : "damaged.fxp");
    writeBytes(file, f.bytes);
    const std::vector<std::string> before = listFolder(dir.path());

    const Outcome r = run({f.isBank ? "--bank" : "--preset", file, "--save-preset", path("p.fxp"),
                           path("in.wav"), path("out.wav")});
    EXPECT_EQ(r.code, 9) << r.err;
    EXPECT_EQ(r.err.rfind("brakvane-render: " + file + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(f.reason), std::string::npos) << "\"" << f.reason << "\" in: " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listFolder(dir.path()), before) << "a file appeared or vanished";
    EXPECT_EQ(testing_support::readFile(path("out.wav")), "an earlier render");
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFiles, ::testing::ValuesIn(program_bytes::damagedFiles()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace render_test
