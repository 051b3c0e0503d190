// The page's hooks (src/platform/web.h) as the desktop build has them, and
// what the game does when the browser build's page is hidden.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/game.h"
#include "game/hidden.h"
#include "game/settings.h"
#include "platform/web.h"

namespace {

namespace fs = std::filesystem;

TEST(PageHooks, DoNothingOnTheDesktop)
{
    EXPECT_FALSE(TakePageHidden());
    PersistFiles();
    EXPECT_FALSE(TakePageHidden());
}

// pageHidden writes kSettingsPath, relative to the working directory: each
// test runs in a folder of its own.
class PageHidden : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        folder = fs::temp_directory_path()
            / ("tolvane-hidden-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
               + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    static std::string saved()
    {
        std::ifstream in(kSettingsPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path previous;
    fs::path folder;
};

TEST_F(PageHidden, SavesAndPausesAGameInPlay)
{
    Game game;
    game.state = Playing;
    game.fullscreen = true;
    game.highScore = 42;
    pageHidden(game);
    EXPECT_EQ(game.state, Paused);
    EXPECT_EQ(saved(), "1\n1\n42\n");
}

TEST_F(PageHidden, SavesAndLeavesTheOtherStatesAsTheyAre)
{
    for (const GameState state : {Title, Paused, GameOver}) {
        Game game;
        game.state = state;
        game.highScore = 7;
        pageHidden(game);
        EXPECT_EQ(game.state, state);
        EXPECT_EQ(saved(), "0\n1\n7\n");
        fs::remove(kSettingsPath);
    }
}

}  // namespace
