// Reading and writing the settings file.
#include "game/settings.h"

#include <cstdio>
#include <cstring>
#include <fstream>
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

void loadSettingsFile(Game& game, const std::string& path)
{
    std::ifstream in(path);
    if (in) {
        loadSettings(in, game);
    }
}

// The best score a file on disk holds, if it holds one, and whether the
// whole file is three good values and nothing but white space besides.
struct OnDisk {
    bool hasBest = false;
    int32_t best = 0;
    bool clean = false;
};

static OnDisk readOnDisk(const std::string& bytes)
{
    std::istringstream in(bytes);
    StoredValues read;
    const int count = readValues(in, read);
    OnDisk disk;
    disk.hasBest = count == 3;
    disk.best = read.highScore;
    in >> std::ws;
    disk.clean = count == 3 && in.peek() == std::char_traits<char>::eof();
    return disk;
}

// This run's flags, and the higher of the two best scores.
static std::string settingsText(const Game& game, int32_t best)
{
    std::ostringstream text;
    writeValues(text, {game.fullscreen, game.spareFlag, best});
    return text.str();
}

static bool replaceUnderLock(const Game& game, const std::string& path, std::string& error,
                             std::string* kept)
{
    const FileRead now = ReadWholeFile(path);
    if (now.status == FileRead::Unreadable) {
        error = std::string("it cannot be read (") + std::strerror(now.error)
            + "), so it was left as it was";
        return false;
    }
    int32_t best = game.highScore;
    if (now.status == FileRead::Read) {
        const OnDisk disk = readOnDisk(now.bytes);
        if (disk.hasBest && disk.best > best) {
            best = disk.best;
        }
        if (!disk.clean) {
            const std::string backup = path + ".bak";
            if (!ReplaceFile(backup, now.bytes, error)) {
                error = "its old contents could not be kept in " + backup + " (" + error + ")";
                return false;
            }
            if (kept != nullptr) {
                *kept = backup;
            }
        }
    }
    return ReplaceFile(path, settingsText(game, best), error);
}

bool saveSettingsFile(const Game& game, const std::string& path, std::string& error,
                      std::string* kept)
{
    const int lock = LockFolderOf(path, error);
    if (lock == -1) {
        return false;
    }
    const bool saved = replaceUnderLock(game, path, error, kept);
    UnlockFolder(lock);
    return saved;
}

bool saveSettingsAndReport(const Game& game, const char* occasion)
{
    std::string error;
    std::string kept;
    const bool saved = saveSettingsFile(game, kSettingsPath, error, &kept);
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
