// Programs and banks as chunks, through the binary as a host stores and restores them: the
// program chunk is the state record and the bank chunk the bank record of what the effect holds;
// either comes back whole into a fresh instance, which then sounds the same; every other chunk is
// refused and changes nothing; and a host that restores the values one by one, in an order of its
// own, loses what Sync and Sens set off, which the chunk does not.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "AwkwardState.h"
#include "ParameterTable.h"
#include "ProgramFile.h"
#include "StateRecord.h"
#include "TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr bool kPreset = true, kBank = false;

// What the host saves of a state the effect holds: program 10 renamed, a value in every setting
// that Sync's and Sens's side effects would overwrite, and program 4 of the store changed by Q's
// write-back and a new name.
const state_record::State kSaved = testing_support::awkwardState(10, "Saved");

class ChunkTest : public testing_support::PluginTest {
protected:
    std::unique_ptr<vsthost::Plugin> fresh() { return testing_support::loadPlugin(state.path()); }

    // Brings the effect to kSaved through its ordinary interface: the program store first, then
    // the program and its values, each value set after those whose side effects would spoil it.
    static void holdSaved(vsthost::Plugin& p) {
        p.setProgram(4);
        p.setParameter(kQ, 0.9f);
        p.setProgramName("Renamed four");
        p.setProgram(kSaved.program);
        p.setProgramName(kSaved.name);
        for (int32_t i = 0; i < kNumParams; ++i)
            if (state_record::restoresValue(i)) p.setParameter(i, kSaved.values[i]);
    }

    // Three seconds of a sine and noise at 120 quarter notes a minute, the transport playing.
    static std::vector<float> render(vsthost::Plugin& p) {
        std::srand(1);  // the scramble draws its slices from rand()
        p.timeInfo = testing_support::hostTime;
        p.timeInfo.flags |= kVstTransportPlaying;
        p.setSampleRate(44100.0f);
        p.setBlockSize(512);
        p.resume();
        std::mt19937 random(3);
        std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
        std::vector<float> heard;
        float l[512], r[512], outL[512], outR[512];
        for (int block = 0; block < 3 * 44100 / 512; ++block) {
            for (int i = 0; i < 512; ++i) {
                l[i] = 0.5f * std::sin(0.031f * float(block * 512 + i)) + noise(random);
                r[i] = noise(random);
            }
            float* in[2] = {l, r};
            float* out[2] = {outL, outR};
            p.processReplacing(in, out, 512);
            heard.insert(heard.end(), outL, outL + 512);
            heard.insert(heard.end(), outR, outR + 512);
            p.timeInfo.samplePos += 512;
            p.timeInfo.ppqPos += 512 * p.timeInfo.tempo / 60.0 / p.timeInfo.sampleRate;
            p.timeInfo.barStartPos = std::floor(p.timeInfo.ppqPos / 4.0) * 4.0;
        }
        return heard;
    }

    static std::vector<float> values(vsthost::Plugin& p) {
        std::vector<float> v;
        for (int32_t i = 0; i < kNumParams; ++i)
            v.push_back(kParameters[i].kind == ParameterKind::user ? p.getParameter(i) : 0.0f);
        return v;
    }

    static std::vector<std::string> names(vsthost::Plugin& p) {
        std::vector<std::string> n(kNumPrograms);
        for (int32_t i = 0; i < kNumPrograms; ++i) p.programNameIndexed(i, &n[i]);
        return n;
    }
};

Bytes recordOf(const state_record::State& s) {
    uint8_t bytes[state_record::kSize];
    state_record::write(s, bytes);
    return Bytes(bytes, bytes + sizeof bytes);
}

void putWord(Bytes& b, size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(w >> (8 * i));
}

TEST_F(ChunkTest, TheProgramChunkIsTheStateRecordOfWhatTheEffectHolds) {
    holdSaved(*plugin);
    EXPECT_EQ(plugin->chunk(kPreset), recordOf(kSaved));

    // The effect's own buffer, as long as the host reads it.
    void* data = nullptr;
    EXPECT_EQ(plugin->dispatch(effGetChunk, 1, 0, &data), intptr_t{state_record::kSize});
    void* again = nullptr;
    plugin->dispatch(effGetChunk, 0, 0, &again);
    EXPECT_EQ(again, data);
    EXPECT_EQ(plugin->dispatch(effGetChunk, 1, 0, nullptr), 0) << "no place for the pointer";
}

TEST_F(ChunkTest, TheBankChunkIsTheProgramStoreAndThenTheState) {
    holdSaved(*plugin);
    const Bytes bank = plugin->chunk(kBank);
    bank_record::Bank read;
    ASSERT_TRUE(bank_record::read(bank.data(), bank.size(), &read));
    EXPECT_EQ(recordOf(read.current), recordOf(kSaved));
    EXPECT_STREQ(read.programs[4].name, "Renamed four");
    EXPECT_EQ(read.programs[4].values[kQ], 0.9f);  // written back
    EXPECT_EQ(read.programs[10].values[kQ], kSaved.values[kQ]);
    EXPECT_STREQ(read.programs[10].name, "Saved");
    EXPECT_STREQ(read.programs[15].name, "Sweep");
    // What the store keeps, not what a program change leaves: program 4's LFO rate.
    EXPECT_EQ(read.programs[4].values[kLfoRate], 0.695f);
}

TEST_F(ChunkTest, ChunksComeBackWholeIntoAFreshInstanceWhichSoundsTheSame) {
    holdSaved(*plugin);
    const Bytes program = plugin->chunk(kPreset), bank = plugin->chunk(kBank);
    const std::vector<float> held = values(*plugin);
    const std::vector<std::string> heldNames = names(*plugin);

    auto fromProgram = fresh(), fromBank = fresh();
    ASSERT_TRUE(fromProgram && fromBank);
    const int asked = fromBank->updateDisplayRequests;
    EXPECT_TRUE(fromProgram->setChunk(program, kPreset));
    EXPECT_TRUE(fromBank->setChunk(bank, kBank));
    EXPECT_EQ(fromBank->updateDisplayRequests, asked + 1) << "the host shows the new values";

    EXPECT_EQ(fromProgram->chunk(kPreset), program);
    EXPECT_EQ(fromBank->chunk(kPreset), program);
    EXPECT_EQ(fromBank->chunk(kBank), bank);
    for (auto* p : {fromProgram.get(), fromBank.get()}) {
        EXPECT_EQ(p->program(), kSaved.program);
        EXPECT_EQ(p->programName(), "Saved");
        EXPECT_EQ(values(*p), held);
    }
    EXPECT_EQ(names(*fromBank), heldNames);
    // A program chunk renames only its own program; the store is the fresh one's otherwise.
    std::string four;
    fromProgram->programNameIndexed(4, &four);
    EXPECT_EQ(four, "LFOla");

    const std::vector<float> heard = render(*plugin);
    EXPECT_TRUE(render(*fromProgram) == heard);
    EXPECT_TRUE(render(*fromBank) == heard);
    auto plain = fresh();
    EXPECT_FALSE(render(*plain) == heard) << "the saved state is not heard";

    // The store came back too: program 4 as it was, in both.
    plugin->setProgram(4);
    fromBank->setProgram(4);
    EXPECT_EQ(values(*fromBank), values(*plugin));
    EXPECT_EQ(fromBank->getParameter(kQ), 0.9f);
}

// The bank restores the store as it holds it, not through the setter: fields that a program
// change would overwrite (Reverse Env) or that a host cannot set into the store (the LFO rate of a
// program other than the current one) are restored too.
TEST_F(ChunkTest, ABankSetsTheProgramStoreDirectly) {
    bank_record::Bank bank;
    const Bytes mine = plugin->chunk(kBank);
    ASSERT_TRUE(bank_record::read(mine.data(), mine.size(), &bank));
    bank.programs[7].values[kLfoRate] = 0.375f;
    bank.programs[7].values[kReverseEnv] = 1.0f;
    std::strcpy(bank.programs[7].name, "Seven");
    uint8_t bytes[bank_record::kSize];
    bank_record::write(bank, bytes);
    const Bytes changed(bytes, bytes + sizeof bytes);
    ASSERT_TRUE(plugin->setChunk(changed, kBank));
    EXPECT_EQ(plugin->chunk(kBank), changed);
    std::string seven;
    plugin->programNameIndexed(7, &seven);
    EXPECT_EQ(seven, "Seven");
}

// A malformed chunk is refused whole: the answer 0 and everything as it was, the program store
// included.
TEST_F(ChunkTest, AnyOtherChunkIsRefusedAndChangesNothing) {
    holdSaved(*plugin);
    const Bytes program = plugin->chunk(kPreset), bank = plugin->chunk(kBank);
    constexpr size_t kStateAt = bank_record::kSize - state_record::kSize;
    const size_t firstValue = 16 + kProgramNameSize;  // program 0's first stored value
    const struct {
        const char* what;
        bool preset;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"an empty program", kPreset, [](Bytes& b) { b.clear(); }},
        {"a short program", kPreset, [](Bytes& b) { b.pop_back(); }},
        {"a program and a byte after it", kPreset, [](Bytes& b) { b.push_back(0); }},
        {"another magic", kPreset, [](Bytes& b) { b[3] = 'X'; }},
        {"version 2", kPreset, [](Bytes& b) { putWord(b, 4, 2); }},
        {"program 16", kPreset, [](Bytes& b) { putWord(b, 8, 16); }},
        {"a name without its zero", kPreset, [](Bytes& b) { std::fill_n(&b[12], 24, 'a'); }},
        {"26 values", kPreset, [](Bytes& b) { putWord(b, 36, 26); }},
        {"a NaN", kPreset, [](Bytes& b) { putWord(b, 40 + 4 * kLfoRate, 0x7FC00000); }},
        {"a readout that is not 0", kPreset,
         [](Bytes& b) { putWord(b, 40 + 4 * kVuLeft, 0x3F000000); }},
        {"a bank given as a program", kPreset, [&](Bytes& b) { b = bank; }},
        {"an empty bank", kBank, [](Bytes& b) { b.clear(); }},
        {"a short bank", kBank, [](Bytes& b) { b.resize(b.size() - 4); }},
        {"a bank and bytes after it", kBank, [](Bytes& b) { b.resize(b.size() + 4); }},
        {"a bank of another magic", kBank, [](Bytes& b) { b[0] = 'b'; }},
        {"a bank of version 0", kBank, [](Bytes& b) { putWord(b, 4, 0); }},
        {"a bank of 15 programs", kBank, [](Bytes& b) { putWord(b, 8, 15); }},
        {"a bank of 17 fields", kBank, [](Bytes& b) { putWord(b, 12, 17); }},
        {"a stored name without its zero", kBank,
         [](Bytes& b) { std::fill_n(&b[16], kProgramNameSize, 'n'); }},
        {"a stored NaN", kBank, [&](Bytes& b) { putWord(b, firstValue, 0x7FC00000); }},
        {"a stored infinity", kBank,
         [&](Bytes& b) { putWord(b, kStateAt - 4, 0xFF800000); }},  // the last stored value
        {"a bank whose state is of version 2", kBank,
         [&](Bytes& b) { putWord(b, kStateAt + 4, 2); }},
        {"a bank whose state holds a NaN", kBank,
         [&](Bytes& b) { putWord(b, kStateAt + 40 + 4 * kMix, 0x7FC00000); }},
        {"a program given as a bank", kBank, [&](Bytes& b) { b = program; }},
    };
    const std::vector<float> held = values(*plugin);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = c.preset ? program : bank;
        c.spoil(b);
        EXPECT_FALSE(plugin->setChunk(b, c.preset));
        EXPECT_EQ(plugin->chunk(kBank), bank);
        EXPECT_EQ(values(*plugin), held);
    }
    // No bytes at all, and a size the interface cannot hold.
    for (intptr_t size : {intptr_t{0}, intptr_t{-1}, intptr_t{INT32_MIN}}) {
        EXPECT_EQ(plugin->dispatch(effSetChunk, 1, size, nullptr), 0) << size;
        EXPECT_EQ(plugin->dispatch(effSetChunk, 0, size, nullptr), 0) << size;
    }
    Bytes copy = program;
    EXPECT_EQ(plugin->dispatch(effSetChunk, 1, -1, copy.data()), 0);
    EXPECT_EQ(plugin->chunk(kBank), bank);
}

// A host that restores a session value by value, in an order that changes from run to run, as
// some hosts do: setting Sync resets LFO Multiple and LFO Rate, and Sens overwrites Attack and
// Release, so those settings are lost whenever one of them comes before what spoils it. The chunk
// brings the same state back whatever the order.
TEST_F(ChunkTest, ValuesRestoredOneByOneInAnyOrderLoseWhatTheChunkKeeps) {
    holdSaved(*plugin);
    std::vector<float> saved(kNumParams);
    for (int32_t i = 0; i < kNumParams; ++i) saved[i] = plugin->getParameter(i);
    const Bytes chunk = plugin->chunk(kPreset);
    const std::vector<float> held = values(*plugin);

    std::vector<std::vector<int32_t>> orders(1, std::vector<int32_t>(kNumParams));
    std::iota(orders[0].begin(), orders[0].end(), 0);
    orders.push_back(orders[0]);
    std::reverse(orders.back().begin(), orders.back().end());
    std::mt19937 random(24);
    for (int n = 0; n < 20; ++n) {
        orders.push_back(orders[0]);
        std::shuffle(orders.back().begin(), orders.back().end(), random);
    }
    int lossy = 0;
    for (const std::vector<int32_t>& order : orders) {
        auto position = [&](int32_t index) {
            return std::find(order.begin(), order.end(), index) - order.begin();
        };
        const bool spoilt =
            position(kSync) > position(kLfoRate) || position(kSync) > position(kLfoRateMultiple) ||
            position(kSens) > position(kAttack) || position(kSens) > position(kRelease);
        lossy += spoilt;
        auto p = fresh();
        ASSERT_NE(p, nullptr);
        p->setProgram(kSaved.program);
        p->setProgramName(kSaved.name);
        for (int32_t i : order) p->setParameter(i, saved[i]);
        EXPECT_EQ(values(*p) != held, spoilt)
            << "Sync at " << position(kSync) << ", Sens at " << position(kSens);

        auto restored = fresh();
        ASSERT_NE(restored, nullptr);
        ASSERT_TRUE(restored->setChunk(chunk, kPreset));
        EXPECT_EQ(values(*restored), held);
    }
    EXPECT_GT(lossy, 0);
    EXPECT_LT(lossy, static_cast<int>(orders.size())) << "index order keeps every value";
}

// The files a host exchanges: the chunk forms carry the chunks back as they were, and a list-form
// file of a saved program, its values set in index order, restores the program faithfully too.
TEST_F(ChunkTest, ProgramFilesOfEitherFormRestoreTheState) {
    holdSaved(*plugin);
    const vsthost::ProgramFileShape shape{plugin->uniqueId(), plugin->numParams(),
                                          plugin->numPrograms()};
    std::string error;

    vsthost::ProgramValues preset;
    ASSERT_TRUE(vsthost::readPreset(
        vsthost::presetChunkBytes("Saved", plugin->chunk(kPreset), shape, plugin->version()), shape,
        &preset, &error))
        << error;
    ASSERT_TRUE(preset.isChunk);
    EXPECT_EQ(preset.name, "Saved");
    vsthost::BankValues bank;
    ASSERT_TRUE(vsthost::readBank(
        vsthost::bankChunkBytes(plugin->chunk(kBank), plugin->program(), shape, plugin->version()),
        shape, &bank, &error))
        << error;
    ASSERT_TRUE(bank.isChunk);
    EXPECT_EQ(bank.currentProgram, kSaved.program);

    auto fromPreset = fresh(), fromBank = fresh();
    ASSERT_TRUE(fromPreset && fromBank);
    ASSERT_TRUE(fromPreset->setChunk(preset.chunk, kPreset));
    ASSERT_TRUE(fromBank->setChunk(bank.chunk, kBank));
    EXPECT_EQ(fromPreset->chunk(kPreset), plugin->chunk(kPreset));
    EXPECT_EQ(fromBank->chunk(kBank), plugin->chunk(kBank));

    // The list form, as files saved before hold it: the name and every value as read.
    vsthost::ProgramValues list;
    list.name = plugin->programName();
    for (int32_t i = 0; i < kNumParams; ++i) list.values.push_back(plugin->getParameter(i));
    vsthost::ProgramValues read;
    ASSERT_TRUE(vsthost::readPreset(
        vsthost::presetBytes(list, plugin->uniqueId(), plugin->version()), shape, &read, &error))
        << error;
    EXPECT_FALSE(read.isChunk);
    auto fromList = fresh();
    ASSERT_NE(fromList, nullptr);
    fromList->setProgram(kSaved.program);  // a list-form file holds no program number
    fromList->setProgramName(read.name);
    for (int32_t i = 0; i < kNumParams; ++i) fromList->setParameter(i, read.values[i]);
    EXPECT_EQ(fromList->chunk(kPreset), plugin->chunk(kPreset));
}

}  // namespace
