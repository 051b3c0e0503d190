// Reading and writing the settings file.
#include "game/settings.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

#include "game/game.h"
#include "platform/files.h"

// Formatted extraction into a wide type, so that a value outside the target's
// range is seen and refused rather than clamped by the stream.
static bool readNumber(std::istream& in, long long& value)
{
    return static_cast<bool>(in >> value);
}

static bool readFlag(std::istream& in, bool& flag)
{
    long long value = 0;
    if (!readNumber(in, value) || (value != 0 && value != 1)) {
        return false;
    }
    flag = value == 1;
    return true;
}

static bool readScore(std::istream& in, int32_t& score)
{
    long long value = 0;
    if (!readNumber(in, value) || value < std::numeric_limits<int32_t>::min()
        || value > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    score = static_cast<int32_t>(value);
    return true;
}

// The three values the file holds, one a line.
struct StoredValues {
    bool fullscreen = false;
    bool spareFlag = true;
    int32_t highScore = 0;
};

// How many of the three values were read, in order, before the first that
// was missing or malformed. Only those read are changed.
static int readValues(std::istream& in, StoredValues& values)
{
    if (!readFlag(in, values.fullscreen)) {
        return 0;
    }
    if (!readFlag(in, values.spareFlag)) {
        return 1;
    }
    return readScore(in, values.highScore) ? 3 : 2;
}

void loadSettings(std::istream& in, Game& game)
{
    StoredValues values{game.fullscreen, game.spareFlag, game.highScore};
    readValues(in, values);
    game.fullscreen = values.fullscreen;
    game.spareFlag = values.spareFlag;
    game.highScore = values.highScore;
}

static void writeValues(std::ostream& out, const StoredValues& values)
{
    out << (values.fullscreen ? "1" : "0") << '\n'
        << (values.spareFlag ? "1" : "0") << '\n'
        << values.highScore << '\n';
}

void saveSettings(std::ostream& out, const Game& game)
{
    writeValues(out, {game.fullscreen, game.spareFlag, game.highScore});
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
// is three good values and nothing but white space besides.
struct OnDisk {
    StoredValues values;
    int count = 0;
    bool clean = false;
};

static OnDisk readOnDisk(const std::string& bytes)
{
    std::istringstream in(bytes);
    OnDisk disk;
    disk.count = readValues(in, disk.values);
    in >> std::ws;
    disk.clean = disk.count == 3 && in.peek() == std::char_traits<char>::eof();
    return disk;
}

bool readSettingsText(const std::string& bytes, Game& game)
{
    const OnDisk disk = readOnDisk(bytes);
    if (disk.clean) {
        game.fullscreen = disk.values.fullscreen;
        game.spareFlag = disk.values.spareFlag;
        game.highScore = disk.values.highScore;
    }
    return disk.clean;
}

// A file too large to read was not read at start either, so it holds no
// best score of this run's.
SettingsMerge mergeSettings(const FileRead& stored, const Game& game)
{
    SettingsMerge merged;
    int32_t best = game.highScore;
    if (stored.status == FileRead::Read) {
        const OnDisk disk = readOnDisk(stored.bytes);
        if (disk.count == 3 && disk.values.highScore > best) {
            best = disk.values.highScore;
        }
        merged.keepAside = !disk.clean;
    } else if (stored.status == FileRead::TooLarge) {
        merged.keepAside = true;
    }
    std::ostringstream text;
    writeValues(text, {game.fullscreen, game.spareFlag, best});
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
