// The manual's tables, read as Markdown: the tests hold them to what the plug-in and its tables
// say.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct MarkdownTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The position of the column with this heading; the header's size if there is none.
    size_t column(const std::string& heading) const;
};

// The first table after the line that is exactly heading: its header, then its rows up to the
// first line that is not one. Each cell without the spaces around it.
MarkdownTable tableAfter(const std::string& text, const std::string& heading);

}  // namespace testing_support
