// Reading and writing the settings file.
#include "game/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

#include "game/game.h"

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

void loadSettings(std::istream& in, Game& game)
{
    if (readFlag(in, game.fullscreen) && readFlag(in, game.spareFlag)) {
        readScore(in, game.highScore);
    }
}

void saveSettings(std::ostream& out, const Game& game)
{
    out << (game.fullscreen ? "1" : "0") << '\n'
        << (game.spareFlag ? "1" : "0") << '\n'
        << game.highScore << '\n';
}

void loadSettingsFile(Game& game, const std::string& path)
{
    std::ifstream in(path);
    if (in) {
        loadSettings(in, game);
    }
}

// Writes the whole text and forces it to disk. Returns 0, or the errno of
// the first step that failed; the file is closed either way.
static int writeDurably(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return errno;
    }
    errno = 0;
    int failure = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0
        || fsync(fileno(file)) != 0) {
        failure = errno != 0 ? errno : EIO;
    }
    if (std::fclose(file) != 0 && failure == 0) {
        failure = errno;
    }
    return failure;
}

bool saveSettingsFile(const Game& game, const std::string& path, std::string& error)
{
    std::ostringstream text;
    saveSettings(text, game);

    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
    }
    const std::string temporary = path + ".tmp";
    if (const int failure = writeDurably(temporary, text.str()); failure != 0) {
        error = std::strerror(failure);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
