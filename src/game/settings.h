// The settings file: one value a line, the lines those of kSettingsFields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>

#include "platform/files.h"

struct Game;

inline constexpr const char* kSettingsPath
    = TOLVANE_CONFIG_FOLDER "/" TOLVANE_SETTINGS_FILE;  // dist/app.conf

// A few short lines: a file larger than this is damaged, and is neither read
// nor copied.
inline constexpr size_t kLargestSettingsFile = 4096;

// How long a save waits for another program to let go of the folder's lock.
inline constexpr int kSettingsLockPatienceMs = 10000;

// One line of the settings file. Its value is a decimal number from
// `lowest` to `highest` (a flag's 0 or 1), held in a field of Game, whose
// initializer is what a file without the line leaves there; `get` and `set`
// reach that field. A save keeps the run's value, or with `keepHigher` the
// higher of the run's and the one stored (a best score another run saved
// in the meantime is never lowered). With `mayBeAbsent`, a file that ends
// before the line (one written before it was added) is still clean.
struct SettingsField {
    const char* name;  // the field of Game
    int64_t lowest;
    int64_t highest;
    bool keepHigher;
    bool mayBeAbsent;
    int64_t (*get)(const Game&);
    void (*set)(Game&, int64_t);
};

// The file's lines, in their order. A new line goes at the end, and may be
// absent, so that older files still read, and read cleanly.
std::span<const SettingsField> SettingsFields();

// Reads the lines' values in order, each skipping white space first.
// Reading stops at the first value that is missing, malformed or out of its
// line's range; it and the later ones keep what the record held.
void loadSettings(std::istream& in, Game& game);

// Writes each line's value as a decimal number ("1"/"0" for a flag), each
// on a line of its own.
void saveSettings(std::ostream& out, const Game& game);

// Reads a whole settings text into `game` if it is a good value for every
// line (but those that may be absent, at its end) and nothing but white
// space besides; otherwise returns false and leaves `game` as it was.
bool readSettingsText(const std::string& bytes, Game& game);

// What a save of `game` leaves at the settings file's name, given what
// stood there (`stored` as ReadSmallFile found it: Missing, TooLarge or
// Read): this run's values, the stored one where a line keeps the higher
// and the stored file read as far as that line, and
// whether the old bytes are to be kept aside first, as they were not a
// clean settings file. The desktop's save and the page's store
// (settings_web.cpp) both decide through this.
struct SettingsMerge {
    std::string text;
    bool keepAside = false;
};
SettingsMerge mergeSettings(const FileRead& stored, const Game& game);

// A file that cannot be opened, is not a regular file or is larger than
// kLargestSettingsFile leaves the defaults in place; nothing is reported.
void loadSettingsFile(Game& game, const std::string& path);

// Replaces the file in one step, creating its folders if needed, so that no
// ending of the process and no full disk leaves a damaged file. A link, at
// the file or at a folder on its path, is followed only to what the link's
// owner owns (ReachFile); otherwise the file is left alone (false). A link
// at the file is kept: the file it leads to is replaced, in that file's
// folder. The file is
// read again first, under a lock on its folder, waited for up to
// `lockPatienceMs` (`onWait` is called when the wait begins): a best score
// another run saved in the meantime is never lowered, and the game's own
// temporary files that a killed save left there are removed. A file that
// exists but cannot be read, or is not a regular file, is left alone
// (false). A file that did not read cleanly keeps its bytes in its name +
// ".bak" (copied, or, when too large to be a settings file, renamed there),
// whose name goes to `kept`. On failure, returns false with the reason in
// `error`.
// A file of the settings folder saved as the settings are: reached by the
// folder rule for links, under the folder's lock (waited for at most
// lockPatienceMs, onWait called once if it waits), stale temporaries of a
// run that died removed, a hard link to another user's file refused; then
// write is given the place, and LeavePlace follows. False, with the reason in error, when any step
// fails.
bool SaveInSettingsFolder(const std::string& path, std::string& error, int lockPatienceMs,
                          const std::function<void()>& onWait,
                          const std::function<bool(const FilePlace&, std::string&)>& write);

// The damaged file's bytes into its ".bak", with the file's own
// permissions: copied when small, renamed there when too large to read.
bool KeepDamagedAside(const FileRead& now, const FilePlace& place, std::string& error);

// Appended to the reason a file was not written: what it holds is untouched.
inline constexpr const char* kLeftAlone = ", so it was left as it was";

bool saveSettingsFile(const Game& game, const std::string& path, std::string& error,
                      std::string* kept = nullptr, int lockPatienceMs = kSettingsLockPatienceMs,
                      const std::function<void()>& onWait = {});

// saveSettingsFile on kSettingsPath, saying on standard error that it waits
// for the folder's lock, where a damaged file's bytes were kept and why a
// save failed. An unusual
// `occasion` ("The display went away") is said first, and a save made on it
// is reported even when it succeeds. True if the settings reached the file.
bool saveSettingsAndReport(const Game& game, const char* occasion = nullptr);
