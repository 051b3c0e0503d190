// The settings file: what each content reads as, what is written back, and
// how the file is replaced on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/game.h"
#include "game/settings.h"

namespace {

namespace fs = std::filesystem;

struct ReadCase {
    const char* content;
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
    ::testing::Values(ReadCase{"", false, true, 0}, ReadCase{"1\n1\n250\n", true, true, 250},
                      ReadCase{"1\n1\n250", true, true, 250},  // no final line end
                      ReadCase{"0\n0\n7\n", false, false, 7},
                      ReadCase{"2\n0\n5\n", false, true, 0},  // bad first value stops all
                      ReadCase{"1\n", true, true, 0}, ReadCase{"1\n-1\n5\n", true, true, 0},
                      ReadCase{"1\nx\n5\n", true, true, 0},
                      ReadCase{"1\n0\n-40\n", true, false, -40},
                      ReadCase{" \t\n1\n\n\n0   9", true, false, 9},
                      ReadCase{"0 0 12abc", false, false, 12},
                      ReadCase{"1\n1\n2147483647\n", true, true, 2147483647},
                      ReadCase{"1\n1\n-2147483648\n", true, true, INT32_MIN},
                      ReadCase{"1\n1\n2147483648\n", true, true, 0},
                      ReadCase{"1\n1\n99999999999999999999999\n", true, true, 0},
                      ReadCase{"1\n0\n\n", true, false, 0}));

TEST(SettingsWrite, WritesThreeEndedLines)
{
    Game game;
    std::ostringstream fresh;
    saveSettings(fresh, game);
    EXPECT_EQ(fresh.str(), "0\n1\n0\n");

    game.fullscreen = true;
    game.spareFlag = false;
    game.highScore = 1234;
    std::ostringstream out;
    saveSettings(out, game);
    EXPECT_EQ(out.str(), "1\n0\n1234\n");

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

    static std::string contents(const fs::path& path)
    {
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
    EXPECT_EQ(contents(path), "0\n1\n77\n");

    game.highScore = 78;
    ASSERT_TRUE(saveSettingsFile(game, path.string(), error)) << error;
    EXPECT_EQ(contents(path), "0\n1\n78\n");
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
    std::ofstream(path) << "0\n1\n5\n";
    Game game;
    game.highScore = 9;
    std::string error;
    ASSERT_TRUE(saveSettingsFile(game, path.string(), error)) << error;
    EXPECT_EQ(contents(victim), "precious\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(contents(path), "0\n1\n9\n");
}

// Permission bits mean nothing to root, so the save runs as nobody there.
TEST_F(SettingsFile, AFileThatCannotBeReadIsLeftAsItWas)
{
    const fs::path path = folder / "config.dat";
    std::ofstream(path) << "0\n1\n250\n";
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
    EXPECT_EQ(contents(path), "0\n1\n250\n");
    EXPECT_TRUE(othersIn(folder, {"config.dat"}).empty());
}

TEST_F(SettingsFile, ADamagedFileKeepsItsBytesBeside)
{
    const struct {
        const char* before;
        bool damaged;
        const char* after;
    } cases[] = {
        {"1\nx\n5\n", true, "0\n1\n7\n"},
        {"0\n1\n99999999999\n", true, "0\n1\n7\n"},
        {"0\n1\n250\nthe end\n", true, "0\n1\n250\n"},
        {"1\n1\n250", false, "0\n1\n250\n"},  // no final line end
        {" 1\t0 \n3\n\n", false, "0\n1\n7\n"},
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
    std::ofstream(path) << "0\n1\n1\n";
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
    std::ofstream(path) << "1\n0\n4242\n";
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
    EXPECT_EQ(contents(path), "1\n0\n4242\n");
    EXPECT_TRUE(othersIn(folder, {"config.dat"}).empty());
}

// Another run may have saved a better score since this one read the file.
TEST_F(SettingsFile, TheBestScoreOnDiskIsNeverLowered)
{
    const struct {
        const char* before;
        int32_t ours;
        const char* after;
    } cases[] = {
        {"0\n1\n39\n", 5, "1\n0\n39\n"},
        {"0\n1\n3\n", 5, "1\n0\n5\n"},
        {"0\n1\n-9\n", -20, "1\n0\n-9\n"},
        {"1\nx\n80\n", -20, "1\n0\n-20\n"},  // no best score read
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
    EXPECT_EQ(contents(path), "0\n1\n120\n");
    EXPECT_TRUE(othersIn(folder, {"config.dat"}).empty());
}

}  // namespace
