// dist/keys.tsv for the tests, as cmake/generate.py wrote it.
#include "key_table.h"

#include "key_rows.h"

// Cuts text at a separator, and rebuilds the generated key rows as maps by column name. Splitting
// "a,,b" at "," gives "a", "" and "b"; the separator must not be empty, or the search would never
// advance.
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

KeyTable readKeyTable()
{
    KeyTable table;
    for (const auto& cells : kKeyRows) {
        std::map<std::string, std::string> row;
        auto cell = cells.begin();
        // Names and cells pair by position, so both must keep the same order.
        for (const char* column : kKeyColumns) {
            row[column] = *cell++;
        }
        table.push_back(row);
    }
    return table;
}
