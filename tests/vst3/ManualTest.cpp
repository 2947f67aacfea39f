// The manual's table of the VST 3 parameters (docs/manual.md) against the controller as a host
// reads it: every parameter in the host's order, with its id, title, kind, positions and units. A
// parameter added, moved, renamed or given other flags on either side fails here.
#include <string>
#include <vector>

#include "MarkdownTable.h"
#include "Vst3Fixture.h"

namespace vst3test {
namespace {

using ManualTest = Vst3Test;

// A unit as the manual writes it: in a code span, or a dash for none.
std::string unitsIn(const std::string& cell) {
    if (cell == "\u2014") return "";
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
        return cell.substr(1, cell.size() - 2);
    return "<not a code span: " + cell + ">";
}

// The manual's word for what the flags and steps make of a parameter.
std::string kindOf(const ParameterInfo& info) {
    const bool automatable = (info.flags & ParameterInfo::kCanAutomate) != 0;
    if (info.flags & ParameterInfo::kIsReadOnly) return automatable ? "?" : "readout";
    if (!automatable) return "not automatable";
    if (info.flags & ParameterInfo::kIsProgramChange) return "program change";
    if (info.flags & ParameterInfo::kIsBypass) return "bypass";
    if (info.stepCount == 1) return "switch";
    if (info.stepCount > 1) return info.flags & ParameterInfo::kIsList ? "list" : "steps";
    return "control";
}

TEST_F(ManualTest, TheVst3ParameterTableIsEveryParameterInTheHostsOrder) {
    const testing_support::MarkdownTable table = testing_support::tableAfter(
        testing_support::readFile(BRAKVANE_SOURCE_DIR "/docs/manual.md"),
        "### Parameters in a VST 3 host");
    const size_t id = table.column("id"), title = table.column("title"),
                 kind = table.column("kind"), positions = table.column("positions"),
                 units = table.column("units");
    for (size_t c : {id, title, kind, positions, units}) ASSERT_LT(c, table.header.size());
    IEditController& c = *plugin->controller;
    ASSERT_EQ(table.rows.size(), static_cast<size_t>(c.getParameterCount()));

    for (int32_t i = 0; i < c.getParameterCount(); ++i) {
        const std::vector<std::string>& row = table.rows[i];
        SCOPED_TRACE("the manual's row " + std::to_string(i) + " of the VST 3 parameters");
        ASSERT_EQ(row.size(), table.header.size());
        ParameterInfo info{};
        ASSERT_EQ(c.getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(row[id], std::to_string(info.id));
        EXPECT_EQ(row[title], text(info.title));
        EXPECT_EQ(row[kind], kindOf(info));
        EXPECT_EQ(row[positions],
                  info.stepCount > 0 ? std::to_string(info.stepCount + 1) : std::string("\u2014"));
        EXPECT_EQ(unitsIn(row[units]), text(info.units));
    }
}

}  // namespace
}  // namespace vst3test
