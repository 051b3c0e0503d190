// A well-formed settings file's text, for the tests to write and expect:
// full screen and the spare flag as 0 or 1, then the best score, each on a
// line of its own. The odd files (cut short, junk, out of range) the tests
// spell out, as they are what is tried.
#pragma once

#include <cstdint>
#include <string>

inline std::string SettingsText(bool fullScreen, bool spare, int64_t best)
{
    return std::string(fullScreen ? "1" : "0") + "\n" + (spare ? "1" : "0") + "\n"
        + std::to_string(best) + "\n";
}
