// The settings file: full-screen choice, a spare flag and the best score,
// one value a line.
#pragma once

#include <iosfwd>
#include <string>

struct Game;

inline constexpr const char* kSettingsPath = "data/config/config.dat";

// Reads fullscreen, spareFlag and highScore in that order. Reading stops at
// the first value that is missing or malformed; it and the later ones keep
// what the record held. Flags take only 0 or 1, the score only int32 values.
void loadSettings(std::istream& in, Game& game);

// Writes the three values as "1"/"0", "1"/"0" and a decimal number, each on
// a line of its own.
void saveSettings(std::ostream& out, const Game& game);

// A file that cannot be opened leaves the defaults in place.
void loadSettingsFile(Game& game, const std::string& path);

// Replaces the file in one step, creating its folder if needed, so that no
// ending of the process and no full disk leaves a damaged file. The file is
// read again first, under a lock on its folder: a best score another run
// saved in the meantime is never lowered, and a file that exists but cannot
// be read is left alone (false). A file that did not read cleanly keeps its
// bytes in path + ".bak", whose name goes to `kept`. On failure, returns
// false with the reason in `error`.
bool saveSettingsFile(const Game& game, const std::string& path, std::string& error,
                      std::string* kept = nullptr);

// saveSettingsFile on kSettingsPath, saying on standard error where a
// damaged file's bytes were kept and why a save failed. An unusual
// `occasion` ("The display went away") is said first, and a save made on it
// is reported even when it succeeds. True if the settings reached the file.
bool saveSettingsAndReport(const Game& game, const char* occasion = nullptr);
