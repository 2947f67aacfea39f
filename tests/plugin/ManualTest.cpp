// The manual (docs/manual.md) against what the built plug-in tells a host through its binary:
// the parameter table lists every parameter in the host's order with its name and unit label,
// and names a panel control exactly where the editor has one; the programs table lists every
// program by name with its picture. A name changed on either side fails here.
#include <cstdio>
#include <string>
#include <vector>

#include "MarkdownTable.h"
#include "MyVstLayout.h"
#include "TestSupport.h"

using testing_support::MarkdownTable;
using testing_support::PluginTest;
using testing_support::readFile;
using testing_support::tableAfter;

namespace {

const std::string kDocs = std::string(BRAKVANE_SOURCE_DIR) + "/docs/";

// A label as the manual writes it: in a code span, or a dash for the empty text.
std::string labelIn(const std::string& cell) {
    if (cell == "\u2014") return "";
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
        return cell.substr(1, cell.size() - 2);
    return "<not a code span: " + cell + ">";
}

const char* kindWord(layout::Kind kind) {
    switch (kind) {
        case layout::Kind::Knob: return "knob";
        case layout::Kind::Switch: return "switch";
        case layout::Kind::Button: return "button";
    }
    return "?";
}

}  // namespace

TEST_F(PluginTest, TheManualsParameterTableIsEveryParameterInTheHostsOrder) {
    const MarkdownTable table =
        tableAfter(readFile(kDocs + "manual.md"), "## Parameters and controls");
    const size_t index = table.column("Index"), name = table.column("Name"),
                 control = table.column("Panel control"), label = table.column("Label");
    for (size_t c : {index, name, control, label}) ASSERT_LT(c, table.header.size());
    ASSERT_EQ(table.rows.size(), static_cast<size_t>(plugin->numParams()));

    for (int32_t i = 0; i < plugin->numParams(); ++i) {
        const std::vector<std::string>& row = table.rows[i];
        SCOPED_TRACE("manual's row " + std::to_string(i) + " of the parameter table");
        ASSERT_EQ(row.size(), table.header.size());
        EXPECT_EQ(row[index], std::to_string(i));
        EXPECT_EQ(row[name], plugin->parameterName(i));
        EXPECT_EQ(labelIn(row[label]), plugin->parameterLabel(i));

        const int onPanel = layout::rowOf(i);
        if (onPanel < 0) {
            EXPECT_EQ(row[control], "host only") << "the editor has no control for it";
        } else {
            const char* kind = kindWord(layout::kControls[onPanel].kind);
            EXPECT_NE(row[control], "host only") << "the editor has a " << kind << " for it";
            EXPECT_NE(row[control].find(kind), std::string::npos) << "the editor's is a " << kind;
        }
    }
}

TEST_F(PluginTest, TheManualListsEveryProgramByNameWithItsPicture) {
    const MarkdownTable table = tableAfter(readFile(kDocs + "manual.md"), "## Programs");
    const size_t number = table.column("#"), name = table.column("Name"),
                 picture = table.column("Picture");
    for (size_t c : {number, name, picture}) ASSERT_LT(c, table.header.size());
    ASSERT_EQ(table.rows.size(), static_cast<size_t>(plugin->numPrograms()));

    for (int32_t p = 0; p < plugin->numPrograms(); ++p) {
        const std::vector<std::string>& row = table.rows[p];
        SCOPED_TRACE("manual's row " + std::to_string(p) + " of the programs table");
        ASSERT_EQ(row.size(), table.header.size());
        std::string programName;
        ASSERT_TRUE(plugin->programNameIndexed(p, &programName));
        EXPECT_EQ(row[number], std::to_string(p));
        EXPECT_EQ(row[name], programName);

        // The demo's file name for it: the number in two digits and the name.
        char file[64];
        std::snprintf(file, sizeof file, "programs/%02d-%s.png", p, programName.c_str());
        EXPECT_NE(row[picture].find(std::string("](") + file + ")"), std::string::npos)
            << "shows " << file;
        EXPECT_FALSE(readFile(kDocs + file).empty()) << file << " is missing";
    }
}
