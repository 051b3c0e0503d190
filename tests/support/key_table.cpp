// Reading dist/keys.tsv for the tests.
#include "key_table.h"

#include <fstream>

std::vector<std::string> splitOn(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos;) {
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

// The first line that is not a comment names the columns.
KeyTable readKeyTable()
{
    std::ifstream file(std::string(TOLVANE_SOURCE_DIR) + "/dist/keys.tsv");
    KeyTable table;
    std::vector<std::string> columns;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string> cells = splitOn(line, "\t");
        if (columns.empty()) {
            columns = cells;
            continue;
        }
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < columns.size(); ++i) {
            row[columns[i]] = i < cells.size() ? cells[i] : "";
        }
        table.push_back(row);
    }
    return table;
}
