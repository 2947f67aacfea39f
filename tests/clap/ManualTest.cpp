// The manual's table of the CLAP parameters (docs/manual.md) against the plug-in as a host reads
// it through params: every parameter in the plug-in's order, with its id, name, flags and range. A
// parameter added, moved, renamed or given other flags or another range on either side fails here.
#include <cstdio>
#include <string>
#include <vector>

#include "ClapFixture.h"
#include "MarkdownTable.h"

namespace claptest {
namespace {

using ManualTest = ClapTest;

// The manual's words for the flags, in its order; a flag it has no word for is named by its bit.
std::string flagsOf(uint32_t flags) {
    const struct {
        uint32_t flag;
        const char* word;
    } words[] = {{CLAP_PARAM_IS_AUTOMATABLE, "automatable"},
                 {CLAP_PARAM_IS_STEPPED, "stepped"},
                 {CLAP_PARAM_IS_ENUM, "enum"},
                 {CLAP_PARAM_IS_READONLY, "read-only"}};
    std::string text;
    auto add = [&](const std::string& word) { text += (text.empty() ? "" : ", ") + word; };
    for (const auto& w : words)
        if (flags & w.flag) add(w.word);
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        bool named = false;
        for (const auto& w : words) named = named || w.flag == bit;
        if ((flags & bit) && !named) add("bit " + std::to_string(bit));
    }
    return text;
}

std::string rangeOf(const clap_param_info_t& info) {
    char text[64];
    std::snprintf(text, sizeof text, "%g to %g", info.min_value, info.max_value);
    return text;
}

TEST_F(ManualTest, TheClapParameterTableIsEveryParameterInThePlugInsOrder) {
    using testing_support::readFile;
    const testing_support::MarkdownTable table = testing_support::tableAfter(
        readFile(BRAKVANE_SOURCE_DIR "/docs/manual.md"), "### Parameters in a CLAP host");
    // A row's cell under the heading; a text that no cell holds where the table has no such column.
    auto cell = [&](const std::vector<std::string>& row, const std::string& heading) {
        const size_t c = table.column(heading);
        return c < row.size() ? row[c] : "<no column " + heading + ">";
    };
    const auto* params = plugin->ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(table.rows.size(), static_cast<size_t>(params->count(plugin->plugin())));

    for (uint32_t i = 0; i < table.rows.size(); ++i) {
        const std::vector<std::string>& row = table.rows[i];
        SCOPED_TRACE("the manual's row " + std::to_string(i) + " of the CLAP parameters");
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(plugin->plugin(), i, &info));
        EXPECT_EQ(cell(row, "id"), std::to_string(info.id));
        EXPECT_EQ(cell(row, "name"), info.name);
        EXPECT_EQ(cell(row, "flags"), flagsOf(info.flags));
        EXPECT_EQ(cell(row, "range"), rangeOf(info));
    }
}

}  // namespace
}  // namespace claptest
