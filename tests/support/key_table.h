// dist/keys.tsv as the tests read it: the one table of the game's controls.
#pragma once

#include <map>
#include <string>
#include <vector>

// One map from column name to cell per action, in the file's order; an
// action's missing cells are empty.
using KeyTable = std::vector<std::map<std::string, std::string>>;
KeyTable readKeyTable();

// The parts of `text` between the separators, empty ones included.
std::vector<std::string> splitOn(const std::string& text, const std::string& separator);
