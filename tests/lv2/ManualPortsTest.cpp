// The manual's table of the LV2 plug-in's ports (docs/manual.md) against the port layout
// (lv2/Ports.h) and the bundle as hosts read it: every port in order with its symbol and name,
// and what it is, the named positions of a stepped control as the bundle names them. A port
// added, moved or renamed on either side fails here.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Bundle.h"
#include "Identity.h"
#include "Lv2Host.h"
#include "MarkdownTable.h"
#include "Ports.h"
#include "TestSupport.h"

namespace {

// The items of a cell that lists several, "a, b".
std::vector<std::string> itemsOf(const std::string& cell) {
    std::vector<std::string> items;
    size_t from = 0;
    for (size_t comma; (comma = cell.find(", ", from)) != std::string::npos; from = comma + 2)
        items.push_back(cell.substr(from, comma - from));
    items.push_back(cell.substr(from));
    return items;
}

std::string unquoted(const std::string& item) {
    if (item.size() >= 2 && item.front() == '`' && item.back() == '`')
        return item.substr(1, item.size() - 2);
    return "<not a code span: " + item + ">";
}

struct ListedPort {
    std::string number, symbol, name, what;
};

bool startsWith(const std::string& s, const std::string& start) { return s.rfind(start, 0) == 0; }

// A port's symbol and name as the layout gives them.
std::pair<std::string, std::string> symbolAndName(uint32_t port) {
    const int32_t parameter = lv2ports::kPortParameter.of[port];
    if (parameter >= 0) return {kParameters[parameter].symbol, kParameters[parameter].name};
    const lv2ports::FixedPort& fixed =
        port == lv2ports::kTransport ? lv2ports::kTransportPort : lv2ports::kFixedPorts[port];
    return {fixed.symbol, fixed.name};
}

// How the manual's "what" cell of a port must start. After "positions " it names the positions:
// all of them, or the first and the last ("1/1 to 1/64").
std::string kindOf(uint32_t port) {
    if (port == lv2ports::kInLeft || port == lv2ports::kInRight) return "audio input";
    if (port == lv2ports::kOutLeft || port == lv2ports::kOutRight) return "audio output";
    if (port == lv2ports::kEvents || port == lv2ports::kTransport) return "atom input";
    const int32_t parameter = lv2ports::kPortParameter.of[port];
    if (lv2ports::isControlOutput(parameter)) return "readout";
    if (kParameters[parameter].steps == 2) return "switch";
    if (kParameters[parameter].steps > 2) return "positions ";
    return "control";
}

}  // namespace

TEST(ManualPortsTest, ThePortTableIsEveryPortInOrder) {
    const testing_support::MarkdownTable table = testing_support::tableAfter(
        testing_support::readFile(BRAKVANE_SOURCE_DIR "/docs/manual.md"),
        "## Ports in an LV2 host");
    const size_t number = table.column("port"), symbol = table.column("symbol"),
                 name = table.column("name"), what = table.column("what");
    for (size_t c : {number, symbol, name, what}) ASSERT_LT(c, table.header.size());

    std::vector<ListedPort> listed;
    for (const std::vector<std::string>& row : table.rows) {
        ASSERT_EQ(row.size(), table.header.size());
        const std::vector<std::string> numbers = itemsOf(row[number]),
                                       symbols = itemsOf(row[symbol]), names = itemsOf(row[name]);
        ASSERT_EQ(symbols.size(), numbers.size()) << row[number];
        ASSERT_EQ(names.size(), numbers.size()) << row[number];
        for (size_t i = 0; i < numbers.size(); ++i)
            listed.push_back({numbers[i], unquoted(symbols[i]), names[i], row[what]});
    }
    ASSERT_EQ(listed.size(), lv2ports::kNumPorts);

    lv2host::UridMap map;
    const lv2test::Bundle bundle(BRAKVANE_LV2_BUNDLE, identity::kLv2Uri, map);
    ASSERT_TRUE(bundle.found());
    for (uint32_t port = 0; port < lv2ports::kNumPorts; ++port) {
        const ListedPort& l = listed[port];
        SCOPED_TRACE("the manual's port " + l.number);
        EXPECT_EQ(l.number, std::to_string(port));
        EXPECT_EQ(std::pair(l.symbol, l.name), symbolAndName(port));

        const std::string kind = kindOf(port);
        EXPECT_TRUE(startsWith(l.what, kind)) << l.what << ", not " << kind;
        if (kind != "positions " || !startsWith(l.what, kind)) continue;
        const std::string positions = l.what.substr(kind.size());
        const std::vector<std::string> labels = bundle.scalePointLabels(port);
        ASSERT_FALSE(labels.empty());
        const size_t to = positions.find(" to ");
        if (to == std::string::npos) {
            EXPECT_EQ(itemsOf(positions), labels);
        } else {
            EXPECT_EQ(positions.substr(0, to), labels.front());
            EXPECT_EQ(positions.substr(to + 4), labels.back());
        }
    }
}
