// The settings file: what each content reads as, what is written back, and
// how the file is replaced on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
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
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    EXPECT_TRUE(fs::is_directory(path / "inside"));

    // A folder that cannot be made: a plain file stands in its place.
    std::ofstream(folder / "plain") << "x";
    error.clear();
    EXPECT_FALSE(saveSettingsFile(game, (folder / "plain" / "config.dat").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(contents(folder / "plain"), "x");
}

}  // namespace
