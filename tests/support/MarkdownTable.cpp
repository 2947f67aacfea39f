#include "MarkdownTable.h"

#include <algorithm>

namespace testing_support {

namespace {

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The cells of one row of a Markdown table, "| a | b |".
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    size_t from = 1;
    for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
        cells.push_back(trimmed(line.substr(from, bar - from)));
    return cells;
}

}  // namespace

size_t MarkdownTable::column(const std::string& heading) const {
    size_t c = 0;
    while (c < header.size() && header[c] != heading) ++c;
    return c;
}

MarkdownTable tableAfter(const std::string& text, const std::string& heading) {
    std::vector<std::string> lines;
    for (size_t from = 0; from < text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size());
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    MarkdownTable table;
    size_t i = 0;
    while (i < lines.size() && lines[i] != heading) ++i;
    while (i < lines.size() && lines[i].rfind("|", 0) != 0) ++i;
    if (i + 1 >= lines.size()) return table;
    table.header = cellsOf(lines[i]);
    for (i += 2; i < lines.size() && lines[i].rfind("|", 0) == 0; ++i)
        table.rows.push_back(cellsOf(lines[i]));
    return table;
}

}  // namespace testing_support
