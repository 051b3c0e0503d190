// A well-formed settings file's text, for the tests to write and expect:
// the values given, in the order of the file's lines (full screen and the
// spare flag as 0 or 1, then the best score), then the value a fresh Game
// holds for every later line, each a number on a line of its own. The odd
// files (cut short, junk, out of range) the tests spell out, as they are
// what is tried.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/game.h"
#include "game/settings.h"

template<class... Values> std::string SettingsText(Values... values)
{
    const int64_t given[] = {static_cast<int64_t>(values)...};
    const auto fields = SettingsFields();
    if (sizeof...(Values) > fields.size()) {
        std::abort();  // more values than the file has lines
    }
    const Game fresh{};
    std::string text;
    for (size_t line = 0; line < fields.size(); ++line) {
        text += std::to_string(line < sizeof...(Values) ? given[line] : fields[line].get(fresh));
        text += '\n';
    }
    return text;
}
