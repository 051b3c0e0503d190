// How the frame answers what the world around the game asks: a quit, a save
// now (the browser's hidden page) and the player looking away.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/frame.h"
#include "game/game.h"
#include "game/settings.h"
#include "platform/outside.h"
#include "settings_text.h"

namespace {

namespace fs = std::filesystem;

// A save writes kSettingsPath, relative to the working directory: each test
// runs in a folder of its own.
class AnswerOutside : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        folder = fs::temp_directory_path()
            / ("tolvane-outside-"
               + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    static bool savedFileExists() { return fs::exists(kSettingsPath); }
    static std::string saved()
    {
        std::ifstream in(kSettingsPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path previous;
    fs::path folder;
};

// Each request alone, in each state: what the record shows after it.
TEST_F(AnswerOutside, EachRequestInEachState)
{
    struct Case {
        Outside outside;
        GameState before;
        GameState after;
        bool quits;
        bool saves;
    };
    const Outside quit{true, false, false};
    const Outside save{false, true, false};
    const Outside away{false, false, true};
    const Outside hiddenPage{false, true, true};
    const Case cases[] = {
        {Outside{}, Playing, Playing, false, false},
        {quit, Playing, Playing, true, false},
        {quit, Title, Title, true, false},
        {save, Playing, Playing, false, true},
        {save, GameOver, GameOver, false, true},
        {away, Playing, Paused, false, false},
        {away, Paused, Paused, false, false},
        {away, Title, Title, false, false},
        {away, GameOver, GameOver, false, false},
        {hiddenPage, Playing, Paused, false, true},
        {hiddenPage, Title, Title, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "quit " << c.outside.quit << ", save " << c.outside.saveNow
                     << ", looked away " << c.outside.lookedAway << ", state " << c.before);
        Game game;
        game.state = c.before;
        game.fullscreen = true;
        game.highScore = 42;
        answerOutside(game, c.outside);
        EXPECT_EQ(game.state, c.after);
        EXPECT_EQ(game.quitRequested, c.quits);
        EXPECT_EQ(savedFileExists(), c.saves);
        if (c.saves) {
            EXPECT_EQ(saved(), SettingsText(true, true, 42));
        }
        fs::remove(kSettingsPath);
    }
}

// The window's close reaches the run once, however many events lie in the
// queue beside it; a full queue would drop it.
TEST(PollOutside, ReportsTheWindowsCloseOnceAndEmptiesTheQueue)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE), nullptr) << SDL_GetError();
    EXPECT_FALSE(PollOutside().quit);
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    for (int i = 0; i < 50; ++i) {
        SDL_PushEvent(&event);
    }
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    const Outside first = PollOutside();
    EXPECT_TRUE(first.quit);
    EXPECT_FALSE(first.saveNow);
    EXPECT_FALSE(first.lookedAway);
    EXPECT_FALSE(PollOutside().quit);
    SDL_Quit();
}

// The window system's word that the player turned to something else: the
// keyboard's focus gone, or the window minimised; not the pointer leaving,
// and not the window coming back.
TEST(PollOutside, ReportsLookingAwayOnFocusLossAndMinimisingOnly)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE), nullptr) << SDL_GetError();
    PollOutside();  // whatever the video start queued
    const struct {
        const char* what;
        Uint8 gain;
        Uint8 state;
        bool lookedAway;
    } cases[] = {
        {"keyboard focus lost", 0, SDL_APPINPUTFOCUS, true},
        {"minimised", 0, SDL_APPACTIVE, true},
        {"minimised, focus and pointer gone",
         0,
         SDL_APPACTIVE | SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS,
         true},
        {"pointer left", 0, SDL_APPMOUSEFOCUS, false},
        {"keyboard focus back", 1, SDL_APPINPUTFOCUS, false},
        {"restored", 1, SDL_APPACTIVE, false},
    };
    for (const auto& c : cases) {
        SDL_Event event{};
        event.type = SDL_ACTIVEEVENT;
        event.active.gain = c.gain;
        event.active.state = c.state;
        ASSERT_EQ(SDL_PushEvent(&event), 0) << c.what;
        EXPECT_EQ(PollOutside().lookedAway, c.lookedAway) << c.what;
    }
    EXPECT_FALSE(PollOutside().lookedAway) << "reported twice";
    SDL_Quit();
}

}  // namespace
