// Reading and writing the settings file.
#include "game/settings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>
#include <type_traits>
#include <utility>

#include "game/game.h"
#include "platform/files.h"

// What a line asks beyond its range (SettingsField).
constexpr unsigned kKeepHigher = 1;
constexpr unsigned kMayBeAbsent = 2;

// A line held in `field` of Game, converted to the field's type and back.
template<auto field>
static constexpr SettingsField settingsLine(const char* name, int64_t lowest, int64_t highest,
                                            unsigned asks = 0)
{
    using Type = std::remove_cvref_t<decltype(std::declval<Game&>().*field)>;
    return {name,
            lowest,
            highest,
            (asks & kKeepHigher) != 0,
            (asks & kMayBeAbsent) != 0,
            [](const Game& game) { return static_cast<int64_t>(game.*field); },
            [](Game& game, int64_t value) { game.*field = static_cast<Type>(value); }};
}

// The lines of the file, in order: a flag is written as 1 or 0, as a number.
static constexpr SettingsField kSettingsFields[] = {
    settingsLine<&Game::fullscreen>("fullscreen", 0, 1),
    settingsLine<&Game::spareFlag>("spareFlag", 0, 1),
    settingsLine<&Game::highScore>("highScore", std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max(), kKeepHigher),
};

constexpr size_t kSettingsLines = std::size(kSettingsFields);

// A file ends before a line only when it was written before the line was
// added: after a line that may be absent, every later one may be too.
static constexpr bool absentOnlyAtTheEnd()
{
    for (size_t line = 1; line < kSettingsLines; ++line) {
        if (kSettingsFields[line - 1].mayBeAbsent && !kSettingsFields[line].mayBeAbsent) {
            return false;
        }
    }
    return true;
}
static_assert(absentOnlyAtTheEnd(), "a line that may be absent is followed by one that may not");

std::span<const SettingsField> SettingsFields()
{
    return kSettingsFields;
}

// The values the file holds, one a line, in the order of kSettingsFields.
using StoredValues = std::array<int64_t, kSettingsLines>;

static StoredValues valuesOf(const Game& game)
{
    StoredValues values{};
    for (size_t line = 0; line < kSettingsLines; ++line) {
        values[line] = kSettingsFields[line].get(game);
    }
    return values;
}

static void storeValues(const StoredValues& values, size_t count, Game& game)
{
    for (size_t line = 0; line < count; ++line) {
        kSettingsFields[line].set(game, values[line]);
    }
}

// How many values were read, in order, before the first that was missing,
// malformed or out of its range: of the first `lines` lines at most. Only
// those read are changed. Formatted extraction into a wide type, so that a
// value outside the field's range is seen and refused rather than clamped
// by the stream.
static size_t readValues(std::istream& in, StoredValues& values, size_t lines = kSettingsLines)
{
    for (size_t line = 0; line < lines; ++line) {
        const SettingsField& field = kSettingsFields[line];
        long long value = 0;
        if (!(in >> value) || value < field.lowest || value > field.highest) {
            return line;
        }
        values[line] = value;
    }
    return lines;
}

void loadSettings(std::istream& in, Game& game)
{
    StoredValues values = valuesOf(game);
    storeValues(values, readValues(in, values), game);
}

static void writeValues(std::ostream& out, const StoredValues& values)
{
    for (const int64_t value : values) {
        out << value << '\n';
    }
}

void saveSettings(std::ostream& out, const Game& game)
{
    writeValues(out, valuesOf(game));
}

// Read through ReadSmallFile, never as a stream: a FIFO in its place would
// block start-up, and a huge file would be read whole at exit.
void loadSettingsFile(Game& game, const std::string& path)
{
    const FileRead file = ReadSmallFile(path, kLargestSettingsFile);
    if (file.status == FileRead::Read) {
        std::istringstream in(file.bytes);
        loadSettings(in, game);
    }
}

// The values a text holds, how many were read, and whether the whole text
// is a good value for every line (but those that may be absent, at its end)
// and nothing but white space besides.
struct OnDisk {
    StoredValues values{};
    size_t count = 0;
    bool clean = false;
};

static OnDisk readOnDisk(const std::string& bytes)
{
    std::istringstream in(bytes);
    OnDisk disk;
    disk.count = readValues(in, disk.values);
    if (disk.count < kSettingsLines) {
        if (!kSettingsFields[disk.count].mayBeAbsent) {
            return disk;
        }
        // Read again up to the last good value, to see what follows it.
        in.clear();
        in.str(bytes);
        StoredValues same{};
        readValues(in, same, disk.count);
    }
    in >> std::ws;
    disk.clean = in.peek() == std::char_traits<char>::eof();
    return disk;
}

bool readSettingsText(const std::string& bytes, Game& game)
{
    const OnDisk disk = readOnDisk(bytes);
    if (disk.clean) {
        storeValues(disk.values, disk.count, game);
    }
    return disk.clean;
}

// A file too large to read was not read at start either, so it holds no
// value of this run's.
SettingsMerge mergeSettings(const FileRead& stored, const Game& game)
{
    SettingsMerge merged;
    StoredValues values = valuesOf(game);
    if (stored.status == FileRead::Read) {
        const OnDisk disk = readOnDisk(stored.bytes);
        for (size_t line = 0; line < disk.count; ++line) {
            if (kSettingsFields[line].keepHigher) {
                values[line] = std::max(values[line], disk.values[line]);
            }
        }
        merged.keepAside = !disk.clean;
    } else if (stored.status == FileRead::TooLarge) {
        merged.keepAside = true;
    }
    std::ostringstream text;
    writeValues(text, values);
    merged.text = text.str();
    return merged;
}

bool KeepDamagedAside(const FileRead& now, const FilePlace& place, std::string& error)
{
    const std::string backup = place.name + ".bak";
    const bool done = now.status == FileRead::TooLarge
        ? MoveAside(place, place.name, backup, error)
        : ReplaceFile(place, backup, now.bytes, error, place.name);
    if (!done) {
        error = "its old contents could not be kept in " + place.path + ".bak (" + error + ")";
    }
    return done;
}

static bool replaceUnderLock(const Game& game, const FilePlace& place, std::string& error,
                             std::string* kept)
{
    const FileRead now = ReadPlacedFile(place, place.name, kLargestSettingsFile);
    if (now.status == FileRead::Unreadable) {
        error = std::string("it cannot be read (") + std::strerror(now.error) + ")" + kLeftAlone;
        return false;
    }
    if (now.status == FileRead::NotRegular) {
        error = std::string("it is ") + now.kind + ", not a regular file" + kLeftAlone;
        return false;
    }
    const SettingsMerge merged = mergeSettings(now, game);
    if (merged.keepAside) {
        if (!KeepDamagedAside(now, place, error)) {
            return false;
        }
        if (kept != nullptr) {
            *kept = place.path + ".bak";
        }
    }
    // A file renamed aside still gives the new one its permissions.
    const std::string like = now.status == FileRead::TooLarge ? place.name + ".bak" : "";
    return ReplaceFile(place, place.name, merged.text, error, like);
}

bool SaveInSettingsFolder(const std::string& path, std::string& error, int lockPatienceMs,
                          const std::function<void()>& onWait,
                          const std::function<bool(const FilePlace&, std::string&)>& write)
{
    FilePlace place;
    switch (ReachFile(path, place, error)) {
    case Reach::Refused:
        error += kLeftAlone;
        return false;
    case Reach::Unreachable:
        return false;
    case Reach::Reached:
        break;
    }
    const int lock = LockFolder(place, error, lockPatienceMs, onWait);
    bool saved = false;
    if (lock == kFolderBusy) {
        error += kLeftAlone;
    } else {
        // Without the lock another run could be writing its temporary now.
        if (lock == kFolderLocked) {
            RemoveStaleTemporaries(place);
        }
        if (IsAnotherOwnersHardLink(place, place.name)) {
            error = std::string("it is a hard link to a file of another user") + kLeftAlone;
        } else {
            saved = write(place, error);
        }
    }
    LeavePlace(place);
    return saved;
}

bool saveSettingsFile(const Game& game, const std::string& path, std::string& error,
                      std::string* kept, int lockPatienceMs, const std::function<void()>& onWait)
{
    return SaveInSettingsFolder(
        path, error, lockPatienceMs, onWait, [&](const FilePlace& place, std::string& reason) {
            return replaceUnderLock(game, place, reason, kept);
        });
}

bool saveSettingsAndReport(const Game& game, const char* occasion)
{
    std::string error;
    std::string kept;
    const auto sayWaiting = [] {
        std::fprintf(stderr,
                     "\nAnother program holds the lock on the folder of %s; waiting up to %d "
                     "seconds for it to save the settings.\n",
                     kSettingsPath,
                     kSettingsLockPatienceMs / 1000);
    };
    const bool saved
        = saveSettingsFile(game, kSettingsPath, error, &kept, kSettingsLockPatienceMs, sayWaiting);
    if (!kept.empty()) {
        std::fprintf(stderr,
                     "\nThe settings file %s did not read cleanly; its old contents are kept in "
                     "%s.\n",
                     kSettingsPath,
                     kept.c_str());
    }
    if (occasion == nullptr && !saved) {
        std::fprintf(
            stderr, "\nCan't save the settings to %s: %s.\n", kSettingsPath, error.c_str());
    } else if (occasion != nullptr && saved) {
        std::fprintf(stderr, "\n%s; the settings were saved to %s.\n", occasion, kSettingsPath);
    } else if (occasion != nullptr) {
        std::fprintf(stderr,
                     "\n%s; the settings could not be saved to %s: %s.\n",
                     occasion,
                     kSettingsPath,
                     error.c_str());
    }
    return saved;
}
