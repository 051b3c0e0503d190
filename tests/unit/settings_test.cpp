// The settings file: what each content reads as, what is written back, and
// how the file is replaced on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "child_output.h"
#include "game/game.h"
#include "game/settings.h"
#include "platform/files.h"
#include "settings_text.h"

namespace {

namespace fs = std::filesystem;

struct ReadCase {
    std::string content;
    bool fullscreen;
    bool spareFlag;
    int32_t highScore;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(std::string(c.content));
}

class SettingsRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsRead, StoresEachValueReadUntilTheFirstBadOne)
{
    const ReadCase& c = GetParam();
    std::istringstream in(c.content);
    Game game;
    loadSettings(in, game);
    EXPECT_EQ(game.fullscreen, c.fullscreen);
    EXPECT_EQ(game.spareFlag, c.spareFlag);
    EXPECT_EQ(game.highScore, c.highScore);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, SettingsRead,
    ::testing::Values(ReadCase{"", false, true, 0},
                      ReadCase{SettingsText(true, true, 250), true, true, 250},
                      ReadCase{"1\n1\n250", true, true, 250},  // no final line end
                      ReadCase{SettingsText(false, false, 7), false, false, 7},
                      ReadCase{"2\n0\n5\n", false, true, 0},  // bad first value stops all
                      ReadCase{"1\n", true, true, 0}, ReadCase{"1\n-1\n5\n", true, true, 0},
                      ReadCase{"1\nx\n5\n", true, true, 0},
                      ReadCase{SettingsText(true, false, -40), true, false, -40},
                      ReadCase{" \t\n1\n\n\n0   9", true, false, 9},
                      ReadCase{"0 0 12abc", false, false, 12},
                      ReadCase{SettingsText(true, true, 2147483647), true, true, 2147483647},
                      ReadCase{SettingsText(true, true, -2147483648), true, true, INT32_MIN},
                      ReadCase{"1\n1\n2147483648\n", true, true, 0},
                      ReadCase{"1\n1\n99999999999999999999999\n", true, true, 0},
                      ReadCase{"1\n0\n\n", true, false, 0}));

TEST(SettingsWrite, WritesThreeEndedLines)
{
    Game game;
    std::ostringstream fresh;
    saveSettings(fresh, game);
    EXPECT_EQ(fresh.str(), SettingsText(false, true, 0));

    game.fullscreen = true;
    game.spareFlag = false;
    game.highScore = 1234;
    std::ostringstream out;
    saveSettings(out, game);
    EXPECT_EQ(out.str(), SettingsText(true, false, 1234));

    Game reread;
    std::istringstream in(out.str());
    loadSettings(in, reread);
    EXPECT_TRUE(reread.fullscreen);
    EXPECT_FALSE(reread.spareFlag);
    EXPECT_EQ(reread.highScore, 1234);
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path()
            / ("tolvane-settings-"
               + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A large file is not read: a failure would print it whole.
    static std::string contents(const fs::path& path)
    {
        std::error_code ec;
        if (const uintmax_t size = fs::file_size(path, ec); !ec && size > 65536) {
            return "(" + std::to_string(size) + " bytes)";
        }
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
};

// Whatever else is in the folder besides the given names: a temporary
// file left behind shows up here.
std::vector<std::string> othersIn(const fs::path& folder, std::initializer_list<std::string> known)
{
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            others.push_back(name);
        }
    }
    return others;
}

// Runs `body` in a child process and returns its exit status, so that a
// limit or an identity set for the test stays out of the test runner.
template<typename Body> int inChild(Body body)
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SettingsFile, MissingFileKeepsDefaults)
{
    Game game;
    loadSettingsFile(game, (folder / "none.dat").string());
    EXPECT_FALSE(game.fullscreen);
    EXPECT_TRUE(game.spareFlag);
    EXPECT_EQ(game.highScore, 0);
}

TEST_F(SettingsFile, SaveCreatesTheFolderAndReplacesTheFile)
{
    const fs::path path = folder / "data" / "config" / "config.dat";
    Game game;
    game.highScore = 77;
    std::string error;
    ASSERT_TRUE(saveSettingsFile(game, path.string(), error)) << error;
    EXPECT_EQ(contents(path), SettingsText(false, true, 77));

    game.highScore = 78;
    ASSERT_TRUE(saveSettingsFile(game, path.string(), error)) << error;
    EXPECT_EQ(contents(path), SettingsText(false, true, 78));
    EXPECT_TRUE(othersIn(path.parent_path(), {"config.dat"}).empty());
}

TEST_F(SettingsFile, FailureIsReportedAndLeavesNothingBehind)
{
    // The target is a folder, so the finished file cannot be renamed over it.
    const fs::path path = folder / "config.dat";
    fs::create_directories(path / "inside");
    Game game;
    std::string error;
    EXPECT_FALSE(saveSettingsFile(game, path.string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(othersIn(folder, {"config.dat"}).empty());
    EXPECT_TRUE(fs::is_directory(path / "inside"));

    // A folder that cannot be made: a plain file stands in its place.
    std::ofstream(folder / "plain") << "x";
    error.clear();
    EXPECT_FALSE(saveSettingsFile(game, (folder / "plain" / "config.dat").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(contents(folder / "plain"), "x");
}

TEST_F(SettingsFile, ALinkPlantedInTheFolderIsNeverWrittenThrough)
{
    const fs::path path = folder / "config.dat";
    const fs::path victim = folder / "victim";
    std::ofstream(victim) << "precious\n";
    for (const char* name : {"config.dat.tmp", "config.dat.bak.tmp", "config.dat.new"}) {
        fs::create_symlink(victim, folder / name);
    }
    std::ofstream(path) << SettingsText(false, true, 5);
    Game game;
    game.highScore = 9;
    std::string error;
    ASSERT_TRUE(saveSettingsFile(game, path.string(), error)) << error;
    EXPECT_EQ(contents(victim), "precious\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(contents(path), SettingsText(false, true, 9));
}

// Permission bits mean nothing to root, so the save runs as nobody there.
TEST_F(SettingsFile, AFileThatCannotBeReadIsLeftAsItWas)
{
    const fs::path path = folder / "config.dat";
    std::ofstream(path) << SettingsText(false, true, 250);
    fs::permissions(path, fs::perms::none);
    const uid_t nobody = 65534;
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), nobody, nobody), 0);
    }
    const int status = inChild([&] {
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
            return false;
        }
        Game game;
        std::string error;
        const bool saved = saveSettingsFile(game, path.string(), error);
        return !saved && error.find("Permission denied") != std::string::npos;
    });
    EXPECT_EQ(status, 0) << "saved over an unreadable file, or without saying why";
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_EQ(contents(path), SettingsText(false, true, 250));
    EXPECT_TRUE(othersIn(folder, {"config.dat"}).empty());
}

TEST_F(SettingsFile, ADamagedFileKeepsItsBytesBeside)
{
    const struct {
        std::string before;
        bool damaged;
        std::string after;
    } cases[] = {
        {"1\nx\n5\n", true, SettingsText(false, true, 7)},
        {"0\n1\n99999999999\n", true, SettingsText(false, true, 7)},
        {"0\n1\n250\nthe end\n", true, SettingsText(false, true, 250)},
        {"1\n1\n250", false, SettingsText(false, true, 250)},  // no final line end
        {" 1\t0 \n3\n\n", false, SettingsText(false, true, 7)},
    };
    const fs::path path = folder / "config.dat";
    for (const auto& c : cases) {
        fs::remove(path.string() + ".bak");
        std::ofstream(path, std::ios::binary) << c.before;
        Game game;
        game.highScore = 7;
        std::string error;
        std::string kept;
        ASSERT_TRUE(saveSettingsFile(game, path.string(), error, &kept)) << error;
        EXPECT_EQ(contents(path), c.after) << c.before;
        if (c.damaged) {
            EXPECT_EQ(kept, path.string() + ".bak") << c.before;
            EXPECT_EQ(contents(path.string() + ".bak"), c.before);
        } else {
            EXPECT_EQ(kept, "") << c.before;
            EXPECT_FALSE(fs::exists(path.string() + ".bak")) << c.before;
        }
    }
}

TEST_F(SettingsFile, ReplacingKeepsThePermissionBits)
{
    const fs::path path = folder / "config.dat";
    std::ofstream(path) << SettingsText(false, true, 1);
    chmod(path.c_str(), 0600);
    Game game;
    std::string error;
    ASSERT_TRUE(saveSettingsFile(game, path.string(), error)) << error;
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);

    // A new file gets what the umask allows.
    const mode_t mask = umask(022);
    const fs::path fresh = folder / "fresh.dat";
    ASSERT_TRUE(saveSettingsFile(game, fresh.string(), error)) << error;
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
}

// A write that fails part-way, as on a full disk: the file size limit makes
// every write past one byte fail.
TEST_F(SettingsFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile)
{
    const fs::path path = folder / "config.dat";
    std::ofstream(path) << SettingsText(true, false, 4242);
    const int status = inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {1, 1};
        setrlimit(RLIMIT_FSIZE, &limit);
        Game game;
        game.highScore = 5000;
        std::string error;
        return !saveSettingsFile(game, path.string(), error) && !error.empty();
    });
    EXPECT_EQ(status, 0) << "a failed write was reported as saved";
    EXPECT_EQ(contents(path), SettingsText(true, false, 4242));
    EXPECT_TRUE(othersIn(folder, {"config.dat"}).empty());
}

// Another run may have saved a better score since this one read the file.
TEST_F(SettingsFile, TheBestScoreOnDiskIsNeverLowered)
{
    const struct {
        std::string before;
        int32_t ours;
        std::string after;
    } cases[] = {
        {SettingsText(false, true, 39), 5, SettingsText(true, false, 39)},
        {SettingsText(false, true, 3), 5, SettingsText(true, false, 5)},
        {SettingsText(false, true, -9), -20, SettingsText(true, false, -9)},
        {"1\nx\n80\n", -20, SettingsText(true, false, -20)},  // no best score read
    };
    const fs::path path = folder / "config.dat";
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << c.before;
        Game game;
        game.fullscreen = true;
        game.spareFlag = false;
        game.highScore = c.ours;
        std::string error;
        ASSERT_TRUE(saveSettingsFile(game, path.string(), error)) << error;
        EXPECT_EQ(contents(path), c.after) << c.before << " and " << c.ours;
    }
}

// Many runs saving at the same moment take turns: every one succeeds, and
// the best of them is what stays.
TEST_F(SettingsFile, SavesAtTheSameMomentAllSucceedAndKeepTheBest)
{
    const fs::path path = folder / "config.dat";
    std::vector<pid_t> children;
    for (int i = 1; i <= 12; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            Game game;
            game.highScore = i * 10;
            std::string error;
            _exit(saveSettingsFile(game, path.string(), error) ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(contents(path), SettingsText(false, true, 120));
    EXPECT_TRUE(othersIn(folder, {"config.dat"}).empty());
}

// What one start and save in a child process saw and did: for files that
// could block or take the child's memory, the child is killed when it has
// not finished within its bound, and the case fails.
struct ChildSave {
    bool finished = false;
    int32_t loadedBest = -1;
    bool saved = false;
    std::string kept;
    std::string error;
};

ChildSave loadAndSaveInChild(const fs::path& path, int32_t best)
{
    const std::optional<std::string> out = OutputOfChild([&] {
        Game game;
        loadSettingsFile(game, path.string());
        const int32_t loaded = game.highScore;
        game.highScore = std::max(loaded, best);
        std::string error;
        std::string kept;
        const bool saved = saveSettingsFile(game, path.string(), error, &kept);
        return std::to_string(loaded) + "\n" + (saved ? "1" : "0") + "\n" + kept + "\n" + error;
    });
    ChildSave result;
    result.finished = out.has_value();
    std::istringstream lines(out.value_or(""));
    std::string line;
    if (result.finished && std::getline(lines, line)) {
        result.loadedBest = std::stoi(line);
        std::getline(lines, line);
        result.saved = line == "1";
        std::getline(lines, result.kept);
        std::getline(lines, result.error);
    }
    return result;
}

// Where a link leads; empty if it is no link.
fs::path linkOf(const fs::path& path)
{
    std::error_code ec;
    return fs::read_symlink(path, ec);
}

ino_t inodeOf(const fs::path& path)
{
    struct stat found {};
    lstat(path.c_str(), &found);
    return found.st_ino;
}

// Each kind and size of thing that can stand at the settings file's name:
// what the start reads from it, whether the save succeeds and what it says,
// and what is left. Nothing blocks, and nothing large is read or copied.
TEST_F(SettingsFile, EachKindAndSizeOfFileIsReadAndReplacedWithoutBlockingOrReadingItWhole)
{
    const uid_t nobody = 65534;
    struct Case {
        const char* what;
        bool rootOnly;
        std::function<void(const fs::path& file, const fs::path& elsewhere)> make;
        int32_t loaded;
        bool saved;
        const char* said;  // part of the error, or of the kept name
        std::function<void(const fs::path& file, const fs::path& elsewhere)> check;
    };
    ino_t before = 0;
    const auto settingsIn = [](const std::string& text) {
        return [text](const fs::path& file, const fs::path&) {
            std::ofstream(file, std::ios::binary) << text;
        };
    };
    const Case cases[] = {
        {"a small regular file",
         false,
         settingsIn(SettingsText(true, false, 250)),
         250,
         true,
         "",
         [&](const fs::path& file, const fs::path&) {
             EXPECT_EQ(contents(file), SettingsText(true, false, 300));
         }},
        {"a large file",
         false,
         [&](const fs::path& file, const fs::path&) {
             std::ofstream(file, std::ios::binary)
                 << SettingsText(true, false, 250) << std::string(8 << 20, '#');
             before = inodeOf(file);
         },
         0,
         true,
         "config.dat.bak",
         [&](const fs::path& file, const fs::path&) {
             EXPECT_EQ(contents(file), SettingsText(false, true, 7));
             EXPECT_EQ(inodeOf(file.string() + ".bak"), before) << "copied instead of renamed";
         }},
        {"a sparse file of 3 GB",
         false,
         [&](const fs::path& file, const fs::path&) {
             std::ofstream(file) << SettingsText(true, false, 250);
             fs::resize_file(file, 3ull << 30);
             before = inodeOf(file);
         },
         0,
         true,
         "config.dat.bak",
         [&](const fs::path& file, const fs::path&) {
             EXPECT_EQ(contents(file), SettingsText(false, true, 7));
             EXPECT_EQ(inodeOf(file.string() + ".bak"), before);
             EXPECT_EQ(fs::file_size(file.string() + ".bak"), 3ull << 30);
         }},
        {"a FIFO",
         false,
         [](const fs::path& file, const fs::path&) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         0,
         false,
         "it is a FIFO, not a regular file, so it was left as it was",
         [](const fs::path& file, const fs::path&) {
             EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
             EXPECT_FALSE(fs::exists(file.string() + ".bak"));
         }},
        {"a link to a device",
         false,
         [](const fs::path& file, const fs::path&) { fs::create_symlink("/dev/zero", file); },
         0,
         false,
         "it is a link to /dev/zero, which is a character device, not a regular file, so it was "
         "left as it was",
         [](const fs::path& file, const fs::path&) { EXPECT_EQ(linkOf(file), "/dev/zero"); }},
        {"a link to a file elsewhere",
         false,
         [](const fs::path& file, const fs::path& elsewhere) {
             std::ofstream(elsewhere / "real.dat") << SettingsText(true, false, 250);
             fs::permissions(elsewhere / "real.dat", fs::perms(0640));
             fs::create_symlink("../elsewhere/real.dat", file);
         },
         250,
         true,
         "",
         [](const fs::path& file, const fs::path& elsewhere) {
             EXPECT_EQ(linkOf(file), "../elsewhere/real.dat");
             EXPECT_EQ(contents(elsewhere / "real.dat"), SettingsText(true, false, 300));
             EXPECT_EQ(fs::status(elsewhere / "real.dat").permissions(), fs::perms(0640));
             EXPECT_TRUE(othersIn(elsewhere, {"real.dat"}).empty());
             EXPECT_TRUE(othersIn(file.parent_path(), {"config.dat"}).empty());
         }},
        {"a link to a file not made yet",
         false,
         [](const fs::path& file, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere / "new.dat", file);
         },
         0,
         true,
         "",
         [](const fs::path& file, const fs::path& elsewhere) {
             EXPECT_TRUE(fs::is_symlink(file));
             EXPECT_EQ(contents(elsewhere / "new.dat"), SettingsText(false, true, 7));
         }},
        // Root, replacing a file through a link someone else planted.
        {"another user's link to root's file",
         true,
         [&](const fs::path& file, const fs::path& elsewhere) {
             std::ofstream(elsewhere / "roots.dat") << "precious\n";
             fs::create_symlink(elsewhere / "roots.dat", file);
             ASSERT_EQ(lchown(file.c_str(), nobody, nobody), 0);
         },
         0,
         false,
         "roots.dat, which belongs to another user, so it was left as it was",
         [](const fs::path&, const fs::path& elsewhere) {
             EXPECT_EQ(contents(elsewhere / "roots.dat"), "precious\n");
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        if (c.rootOnly && geteuid() != 0) {
            continue;
        }
        SCOPED_TRACE(c.what);
        const fs::path root = folder / std::to_string(index++);
        fs::create_directories(root / "config");
        fs::create_directories(root / "elsewhere");
        const fs::path file = root / "config" / "config.dat";
        c.make(file, root / "elsewhere");
        const ChildSave result = loadAndSaveInChild(file, c.loaded == 250 ? 300 : 7);
        EXPECT_TRUE(result.finished) << "blocked, ran out of memory or crashed";
        if (!result.finished) {
            continue;
        }
        EXPECT_EQ(result.loadedBest, c.loaded);
        EXPECT_EQ(result.saved, c.saved) << result.error;
        const std::string said = c.saved ? result.kept : result.error;
        if (c.said[0] == '\0') {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        c.check(file, root / "elsewhere");
    }
}

// A link at a folder on the way to the settings file is followed only to a
// folder of the link's own owner: a player's own links to their own folders
// work, while a run as root (sudo) in a player's folder leaves a folder of
// root's, reached through a link the player planted, as it was.
TEST_F(SettingsFile, ALinkAtAFolderOnTheWayIsFollowedOnlyToAFolderOfItsOwner)
{
    const bool root = geteuid() == 0;
    const uid_t player = root ? 65534 : geteuid();
    // Folders under `at`: "player" (the player's folder), "own" (another of
    // theirs), "victim" (root's, or the runner's own), "roots-link".
    const struct {
        const char* what;
        bool rootOnly;
        const char* link;    // the player's link, under player/
        const char* target;  // what it leads to, under `at`
        bool saved;
        const char* said;     // the end of the error
        const char* written;  // the file written, under `at`, or the one left alone
    } cases[] = {
        {"data/config to a folder of the player's",
         false,
         "data/config",
         "own",
         true,
         "",
         "own/config.dat"},
        {"data to a folder of the player's",
         false,
         "data",
         "own",
         true,
         "",
         "own/config/config.dat"},
        {"data/config to a folder of root's",
         true,
         "data/config",
         "victim",
         false,
         "/victim, which belongs to another user, so it was left as it was",
         "victim/config.dat"},
        {"data to a folder of root's",
         true,
         "data",
         "victim",
         false,
         "/victim, which belongs to another user, so it was left as it was",
         "victim/config/config.dat"},
        {"data/config to root's own link to root's folder",
         true,
         "data/config",
         "roots-link",
         false,
         "/victim, which belongs to another user, so it was left as it was",
         "victim/config.dat"},
        {"data/config to nothing",
         false,
         "data/config",
         "none",
         false,
         "/none, which cannot be reached (No such file or directory), so it was left as it was",
         "none"},
    };
    int index = 0;
    for (const auto& c : cases) {
        if (c.rootOnly && !root) {
            continue;
        }
        SCOPED_TRACE(c.what);
        const fs::path at = folder / std::to_string(index++);
        fs::create_directories(at / "player");
        if (std::string(c.link) != "data") {
            fs::create_directories(at / "player/data");
        }
        fs::create_directories(at / "own/config");
        fs::create_directories(at / "victim/config");
        std::ofstream(at / "victim/config.dat") << "precious\n";
        std::ofstream(at / "victim/config/config.dat") << "precious\n";
        fs::create_symlink(at / "victim", at / "roots-link");
        fs::create_symlink(at / c.target, at / "player" / c.link);
        for (const fs::path& mine : {at / "player",
                                     at / "player/data",
                                     at / "player" / c.link,
                                     at / "own",
                                     at / "own/config"}) {
            ASSERT_EQ(lchown(mine.c_str(), player, player), 0) << mine;
        }
        const ChildSave result = loadAndSaveInChild(at / "player/data/config/config.dat", 7);
        ASSERT_TRUE(result.finished) << "blocked, ran out of memory or crashed";
        EXPECT_EQ(result.saved, c.saved) << result.error;
        EXPECT_TRUE(result.error.ends_with(c.said)) << result.error;
        EXPECT_EQ(linkOf(at / "player" / c.link), at / c.target);
        if (c.saved) {
            EXPECT_EQ(contents(at / c.written), SettingsText(false, true, 7));
        } else {
            EXPECT_FALSE(fs::exists(at / "none"));
            EXPECT_EQ(contents(at / "victim/config.dat"), "precious\n");
            EXPECT_EQ(contents(at / "victim/config/config.dat"), "precious\n");
            EXPECT_TRUE(othersIn(at / "victim", {"config.dat", "config"}).empty());
            EXPECT_TRUE(othersIn(at / "victim/config", {"config.dat"}).empty());
        }
    }
}

// The walk's pauses between a look at a name and its use, counted: at the
// one numbered `swapAt` the case's swap runs, as another program's would.
int walkPauses = 0;
int swapAt = 0;
std::function<void()> swapOnPause;

void onWalkPause(const std::string&)
{
    if (++walkPauses == swapAt && swapOnPause) {
        swapOnPause();
    }
}

// Why a save could not reach or write its file names the folder and says
// in words what was wrong: a link at data/config replaced by another
// program at each point of the walk where that can happen (after the
// failed open, before the link is read, after), a file where the folder
// goes, and folders this user may not write in (the save runs as nobody
// when the test runs as root, since permission bits mean nothing to root).
TEST_F(SettingsFile, WhyTheFileCannotBeReachedNamesTheFolderInWords)
{
    const uid_t nobody = 65534;
    const auto replaceByFolder = [](const fs::path& link) {
        fs::remove(link);
        fs::create_directory(link);
    };
    // Made beside it and renamed over it, as ln -sf does, so that the new
    // link cannot take the old one's freed inode.
    const auto replaceByLink = [](const fs::path& link) {
        const fs::path beside = link.string() + ".new";
        fs::create_symlink(link.parent_path().parent_path().parent_path() / "other", beside);
        fs::rename(beside, link);
    };
    const struct {
        const char* what;
        int swapAt;  // 0: no swap
        std::function<void(const fs::path&)> swap;
        std::function<void(const fs::path&)> make;  // given data/config, before the save
        bool asNobody;
        const char* said;  // after the folder's path
    } cases[] = {
        {"a link replaced by a folder after the open",
         1,
         replaceByFolder,
         nullptr,
         false,
         "/player/data/config was replaced by another program while it was being opened"},
        {"a link replaced by a folder before it is read",
         2,
         replaceByFolder,
         nullptr,
         false,
         "/player/data/config was replaced by another program while it was being followed, "
         "so it was left as it was"},
        {"a link replaced by another link after it is read",
         3,
         replaceByLink,
         nullptr,
         false,
         "/player/data/config was replaced by another program while it was being followed, "
         "so it was left as it was"},
        {"a file at data/config",
         0,
         nullptr,
         [](const fs::path& config) {
             fs::remove(config);
             std::ofstream(config) << "in the way";
         },
         false,
         "/player/data/config is a file, not a folder"},
        {"data read-only, data/config missing",
         0,
         nullptr,
         [](const fs::path& config) {
             fs::remove(config);
             fs::permissions(config.parent_path(), fs::perms(0555));
         },
         true,
         "/player/data/config cannot be made: FOLDER/player/data may not be written in by this "
         "user (permission denied)"},
        {"data/config read-only",
         0,
         nullptr,
         [](const fs::path& config) {
             fs::remove(config);
             fs::create_directory(config);
             fs::permissions(config, fs::perms(0555));
         },
         true,
         "/player/data/config may not be written in by this user (permission denied)"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path at = folder / std::to_string(index++);
        const fs::path config = at / "player/data/config";
        fs::create_directories(at / "player/data");
        fs::create_directories(at / "own");
        fs::create_directories(at / "other");
        fs::create_symlink(at / "own", config);
        if (c.make) {
            c.make(config);
        }
        walkPauses = 0;
        swapAt = c.swapAt;
        swapOnPause = [&] { c.swap(config); };
        SetWalkPause(onWalkPause);
        const std::optional<std::string> error = OutputOfChild([&] {
            if (c.asNobody && geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
                return std::string("could not become nobody");
            }
            Game game;
            std::string why;
            return saveSettingsFile(game, (config / "config.dat").string(), why) ? "saved" : why;
        });
        SetWalkPause(nullptr);
        ASSERT_TRUE(error.has_value()) << "blocked or crashed";
        std::string said = at.string() + c.said;
        if (const size_t mark = said.find("FOLDER"); mark != std::string::npos) {
            said.replace(mark, 6, at.string());
        }
        EXPECT_EQ(*error, said);
        EXPECT_TRUE(fs::is_empty(at / "own"));
        EXPECT_TRUE(fs::is_empty(at / "other"));
        fs::permissions(at / "player/data", fs::perms::owner_all);
    }
}

// A save killed mid-write leaves its temporary file; the next save removes
// it, and nothing but the game's own names and regular files: a player's
// own files beside the settings stay, whatever they are called.
TEST_F(SettingsFile, StaleTemporaryFilesOfTheGamesOwnAreRemoved)
{
    enum Kind { File, Link, Folder };
    const struct {
        const char* name;
        Kind kind;
        bool removed;
    } cases[] = {
        {"config.dat.tmp-A1b2C3", File, true},
        {"config.dat.tmp-zzzzzz", File, true},
        {"config.dat.tmp-abc123", File, true},
        {"config.dat.bak.tmp-Q9w8E7", File, true},
        {"config.dat.tmp-R2d2C3", Link, false},
        {"config.dat.tmp-F0ld3r", Folder, false},
        {"config.dat.backup", File, false},
        {"config.dat.abcdef", File, false},
        {"config.dat.bak.Q9w8E7", File, false},
        {"config.dat.tmp", File, false},
        {"config.dat.tmp-", File, false},
        {"config.dat.tmp-A1b2C3D", File, false},
        {"config.dat.tmp-A1b-C3", File, false},
        {"config.dat.tmp_A1b2C3", File, false},
        {"other.dat.tmp-A1b2C3", File, false},
        {"config.dat.bak", File, false},
    };
    const fs::path path = folder / "config.dat";
    std::ofstream(path) << SettingsText(false, true, 5);
    std::ofstream(folder / "target") << "kept\n";
    for (const auto& c : cases) {
        switch (c.kind) {
        case File:
            std::ofstream(folder / c.name) << SettingsText(false, true, 4);
            break;
        case Link:
            fs::create_symlink(folder / "target", folder / c.name);
            break;
        case Folder:
            fs::create_directory(folder / c.name);
            break;
        }
    }
    Game game;
    std::string error;
    ASSERT_TRUE(saveSettingsFile(game, path.string(), error)) << error;
    for (const auto& c : cases) {
        EXPECT_EQ(!fs::exists(fs::symlink_status(folder / c.name)), c.removed) << c.name;
    }
    EXPECT_EQ(contents(folder / "target"), "kept\n");
    EXPECT_EQ(contents(path), SettingsText(false, true, 5));
}

// A run as root (sudo) replaces a player's file: it stays the player's, with
// its bits, and the player's next run reads it and saves again.
TEST_F(SettingsFile, ARunAsRootKeepsTheFilesOwnerAndGroup)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to own a file for another user";
    }
    const uid_t player = 65534;
    const struct {
        std::string before;
        std::string after;
        const char* bak;  // nullptr: none
    } cases[] = {
        {SettingsText(false, true, 250), SettingsText(true, true, 250), nullptr},
        {"0\n1\n250\nthe end\n", SettingsText(true, true, 250), "0\n1\n250\nthe end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(chown(folder.c_str(), player, player), 0);
        const fs::path path = folder / "config.dat";
        std::ofstream(path, std::ios::binary) << c.before;
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        ASSERT_EQ(chown(path.c_str(), player, player), 0);
        Game game;
        loadSettingsFile(game, path.string());
        game.fullscreen = true;
        std::string error;
        ASSERT_TRUE(saveSettingsFile(game, path.string(), error)) << error;
        for (const std::string& name : {path.string(), path.string() + ".bak"}) {
            struct stat after {};
            if (stat(name.c_str(), &after) != 0) {
                continue;
            }
            EXPECT_EQ(after.st_uid, player) << name;
            EXPECT_EQ(after.st_gid, player) << name;
            EXPECT_EQ(after.st_mode & 07777, 0600u) << name;
        }
        EXPECT_EQ(contents(path), c.after);
        if (c.bak != nullptr) {
            EXPECT_EQ(contents(path.string() + ".bak"), c.bak);
        }
        const int status = inChild([&] {
            if (setgid(player) != 0 || setuid(player) != 0) {
                return false;
            }
            Game later;
            loadSettingsFile(later, path.string());
            std::string laterError;
            return later.highScore == 250 && later.fullscreen
                && saveSettingsFile(later, path.string(), laterError);
        });
        EXPECT_EQ(status, 0) << "the player's next run could not read or save the file";
    }
}

// A run as root in a player's fresh folder: the folders it makes on the way
// and the new settings file are the player's, and the player's own next
// run reads and saves them.
TEST_F(SettingsFile, WhatARunAsRootMakesInAPlayersFolderIsThePlayers)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make files for another user";
    }
    const uid_t player = 65534;
    ASSERT_EQ(chown(folder.c_str(), player, player), 0);
    const fs::path path = folder / "data/config/config.dat";
    const ChildSave first = loadAndSaveInChild(path, 250);
    ASSERT_TRUE(first.finished) << "blocked, ran out of memory or crashed";
    ASSERT_TRUE(first.saved) << first.error;
    for (const fs::path& made : {folder / "data", folder / "data/config", path}) {
        struct stat found {};
        ASSERT_EQ(stat(made.c_str(), &found), 0) << made;
        EXPECT_EQ(found.st_uid, player) << made;
        EXPECT_EQ(found.st_gid, player) << made;
    }
    const int status = inChild([&] {
        if (setgid(player) != 0 || setuid(player) != 0) {
            return false;
        }
        Game later;
        loadSettingsFile(later, path.string());
        later.highScore = 300;
        std::string error;
        return saveSettingsFile(later, path.string(), error) && fs::remove(path)
            && fs::remove(folder / "data/config");
    });
    EXPECT_EQ(status, 0) << "the player could not save or remove what root made";
}

// A run as root in a player's folder where config.dat is a hard link to
// another user's file (a damaged one, so that a save would keep its bytes
// aside): that file is left as it was, as a link to it would be, and no new
// file takes its owner or its bytes. A second name the player gave their
// own file is no obstacle.
TEST_F(SettingsFile, AHardLinkToAnotherUsersFileIsLeftAsItWas)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to own files for two other users";
    }
    const uid_t player = 65534;
    const uid_t other = 12345;
    const std::string before = SettingsText(false, true, 99) + "secret\n";
    const struct {
        const char* what;
        uid_t owner;  // of the file with the two names
        bool saved;
    } cases[] = {
        {"another user's file", other, false},
        {"the player's own file", player, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder / "player");
        ASSERT_EQ(chown((folder / "player").c_str(), player, player), 0);
        const fs::path original = folder / "original";
        std::ofstream(original, std::ios::binary) << before;
        ASSERT_EQ(chmod(original.c_str(), 0640), 0);
        ASSERT_EQ(chown(original.c_str(), c.owner, c.owner), 0);
        const fs::path path = folder / "player/config.dat";
        fs::create_hard_link(original, path);
        const ChildSave result = loadAndSaveInChild(path, 7);
        ASSERT_TRUE(result.finished) << "blocked, ran out of memory or crashed";
        EXPECT_EQ(result.saved, c.saved) << result.error;
        struct stat kept {};
        ASSERT_EQ(stat(original.c_str(), &kept), 0);
        EXPECT_EQ(kept.st_uid, c.owner);
        EXPECT_EQ(kept.st_mode & 07777, 0640u);
        EXPECT_EQ(contents(original), before);
        if (c.saved) {
            EXPECT_EQ(contents(path), SettingsText(false, true, 99));
            struct stat saved {};
            ASSERT_EQ(stat(path.c_str(), &saved), 0);
            EXPECT_EQ(saved.st_uid, player);
            EXPECT_EQ(contents(path.string() + ".bak"), before);
        } else {
            EXPECT_EQ(result.error,
                      "it is a hard link to a file of another user, so it was left as it was");
            EXPECT_TRUE(fs::equivalent(path, original));
            EXPECT_TRUE(othersIn(folder / "player", {"config.dat"}).empty());
        }
    }
}

// Another program holds the folder's lock: the save waits for it, through
// signals that interrupt the wait (caught here without SA_RESTART, harsher
// than the game's own handlers, which ask for it), never writes meanwhile, and then keeps the
// better best score; or it gives up once its patience is out and leaves the file as it was.
TEST_F(SettingsFile, AHeldLockIsWaitedForWithinItsBoundAndNeverWrittenThrough)
{
    const struct {
        const char* what;
        std::optional<std::string> holderWrites;  // none: never lets go
        bool saved;
        std::string after;
    } cases[] = {
        {"let go, with a better score",
         SettingsText(false, true, 50),
         true,
         SettingsText(true, true, 50)},
        {"let go, with a worse score",
         SettingsText(false, true, 7),
         true,
         SettingsText(true, true, 31)},
        {"never let go", std::nullopt, false, SettingsText(false, true, 31)},
    };
    const fs::path path = folder / "config.dat";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary) << SettingsText(false, true, 31);
        const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        int waiting[2];
        ASSERT_EQ(pipe(waiting), 0);
        const pid_t child = fork();
        if (child == 0) {
            // The lock belongs to the open folder, which the fork shares.
            close(held);
            close(waiting[0]);
            struct sigaction action {};
            action.sa_handler = [](int) {};
            sigaction(SIGUSR1, &action, nullptr);
            Game game;
            game.fullscreen = true;
            game.highScore = 31;
            std::string error;
            int waits = 0;
            const bool saved = saveSettingsFile(
                game, path.string(), error, nullptr, c.holderWrites.has_value() ? 8000 : 1500, [&] {
                    ++waits;
                    (void)!write(waiting[1], "w", 1);
                });
            const bool said = saved
                || error.find("another program held the lock on its folder, " + folder.string()
                              + ", for 1500 ms, so it was left as it was")
                    != std::string::npos;
            _exit(saved == c.saved && said && waits == 1 ? 0 : 1);
        }
        close(waiting[1]);
        char byte = 0;
        ASSERT_EQ(read(waiting[0], &byte, 1), 1) << "the save did not wait";
        close(waiting[0]);
        for (int i = 0; i < 3; ++i) {
            kill(child, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(contents(path), SettingsText(false, true, 31))
            << "written while the lock was held";
        if (c.holderWrites) {
            std::ofstream(path, std::ios::binary) << *c.holderWrites;
            close(held);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (!c.holderWrites) {
            close(held);
        }
        EXPECT_EQ(contents(path), c.after);
        EXPECT_TRUE(othersIn(folder, {"config.dat"}).empty());
    }
}

}  // namespace
