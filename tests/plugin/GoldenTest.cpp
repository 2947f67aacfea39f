// The whole chain's output, bit for bit, against a committed table: every program and a set of
// settings that reach each stage's corners, each in several block sizes, through the binary. A
// change that speeds the chain up must leave every hash as it is. Each row is a test of its own,
// so that they run in parallel; a row that differs says in which frames and by how much. With
// BRAKVANE_REGENERATE_GOLDEN=1 in the environment each test rewrites its row instead.
#include <set>

#include "GoldenTable.h"
#include "TestSupport.h"

namespace {

// The plug-in binary, as a host loads it.
class Binary : public golden::Effect {
public:
    explicit Binary(std::unique_ptr<vsthost::Plugin> plugin) : plugin(std::move(plugin)) {}
    AEffect* effect() override { return plugin->effect(); }
    VstTimeInfo& time() override { return plugin->timeInfo; }
    void close() override { plugin.reset(); }

private:
    std::unique_ptr<vsthost::Plugin> plugin;
};

class GoldenTest : public ::testing::TestWithParam<golden::Run> {};

}  // namespace

TEST_P(GoldenTest, TheChainsOutputMatchesTheTableBitForBit) {
    const golden::Run& run = GetParam();
    testing_support::TempDir state;
    const golden::Fingerprint fresh = golden::render(run, state.path(), [&] {
        auto plugin = testing_support::loadPlugin(state.path());
        return plugin ? std::make_unique<Binary>(std::move(plugin)) : nullptr;
    });
    ASSERT_NE(fresh.hash, 0u) << "the plug-in did not load";
    if (golden::regenerating()) {
        golden::writeRow(run.name(), fresh);
        return;
    }
    const auto table = golden::readTable();
    const auto row = table.find(run.name());
    ASSERT_NE(row, table.end()) << run.name() << " is not in the table";
    const std::string difference = golden::difference(row->second, fresh);
    EXPECT_TRUE(difference.empty()) << run.name() << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(Table, GoldenTest, ::testing::ValuesIn(golden::runs()),
                         [](const auto& info) { return golden::testName(info.param); });

TEST(GoldenTableTest, HoldsARowForEveryRunAndNoOther) {
    if (golden::regenerating()) GTEST_SKIP() << "the rows are being rewritten";
    std::set<std::string> expected, held;
    for (const golden::Run& run : golden::runs()) expected.insert(run.name());
    for (const auto& row : golden::readTable()) held.insert(row.first);
    EXPECT_EQ(held, expected);
}
