// A whole game on the real binary: start, fire, pause, score, game over and
// back to the title, checked by screenshots and by the settings file.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class Play : public ::testing::Test {
protected:
    void SetUp() override
    {
        background = ReadImage(SourceArt("background.png"));
        title = ReadImage(SourceArt("title.png"));
        ASSERT_EQ(background.width, 640);
        ASSERT_EQ(title.width, 640);
        game.emplace(sandbox, GameRun::Env{}, GameRun::Seeded);
        ASSERT_FALSE(game->waitForWindow().empty()) << game->standardError();
    }

    void startPlaying()
    {
        game->hold("Return");
        EXPECT_TRUE(WaitForPicture(background, 6, kTitleText, 3s)) << "Enter started no game";
    }

    void quit()
    {
        game->hold("Escape");
        EXPECT_EQ(game->waitForExit(), 0);
    }

    Sandbox sandbox;
    std::optional<GameRun> game;
    Screenshot background;
    Screenshot title;
};

TEST_F(Play, EnterShowsThePlayfield)
{
    startPlaying();
    const Screenshot shot = TakeScreenshot();
    EXPECT_GT(Likeness(shot, background), 0.9);
    EXPECT_GT(Likeness(shot, background, 6, kTitleText), 0.9);
    EXPECT_LT(Likeness(shot, title, 6, kTitleText), 0.6);
    quit();
}

TEST_F(Play, HoldingSpacePutsMissilesOnScreen)
{
    startPlaying();
    game->press("c");
    std::this_thread::sleep_for(3s);  // let the sprites fade in
    const Firing seen = MissilesWhileFiring(
        background, [&](bool down) { down ? game->press("space") : game->release("space"); });
    game->release("c");
    EXPECT_GT(seen.firing, seen.idle + 20)
        << seen.idle << " before, " << seen.firing << " while firing";
    quit();
}

TEST_F(Play, PFreezesThePictureAndPAgainResumes)
{
    startPlaying();
    game->press("c");
    std::this_thread::sleep_for(1s);  // enemies in view, so that play shows as motion
    EXPECT_EQ(game->waitForCaption("Tolvane"), "Tolvane");
    game->hold("p");
    EXPECT_EQ(game->waitForCaption("Tolvane (paused)"), "Tolvane (paused)");
    std::this_thread::sleep_for(200ms);  // the last frame before the pause presented
    const Screenshot first = TakeScreenshot();
    std::this_thread::sleep_for(700ms);  // forty frames of play, were it not paused
    const Screenshot second = TakeScreenshot();
    EXPECT_TRUE(first.rgb == second.rgb) << "the picture moved during the pause";
    game->hold("p");
    EXPECT_EQ(game->waitForCaption("Tolvane"), "Tolvane") << "the caption still says paused";
    std::this_thread::sleep_for(500ms);  // thirty frames of play
    const Screenshot resumed = TakeScreenshot();
    EXPECT_FALSE(resumed.rgb == second.rgb) << "play did not resume";
    game->release("c");
    quit();
}

TEST_F(Play, ShootingScoresAndTheScoreReachesTheSettingsFile)
{
    startPlaying();
    game->press("c");
    game->press("space");
    // Sweep the ship to and fro under the wandering enemies.
    for (const char* direction : {"Right", "Left", "Right", "Left"}) {
        game->hold(direction, 2.5);
    }
    game->release("space");
    game->release("c");
    quit();
    EXPECT_GT(SavedHighScore(sandbox), 0);
}

TEST_F(Play, GameOverShowsItsTextAndOnePressOfEnterShowsTheTitleWithTheScore)
{
    startPlaying();
    // Long enough, untouchable, for everything to fade in fully; shoot meanwhile.
    game->press("c");
    game->press("space");
    game->hold("Left", 2.0);
    game->hold("Right", 2.5);
    TakeScreenshot().savePng(ShotsFolder() / "play.png");
    game->release("space");
    game->release("c");

    Screenshot shot = WaitForGameOver();
    ASSERT_TRUE(ShowsGameOver(shot)) << "no GAME OVER within a minute";
    shot.savePng(ShotsFolder() / "gameover.png");

    // An ordinary press lasts several frames: it must show the title, and
    // the title must stay until the next press.
    game->hold("Return", 0.12);
    ASSERT_TRUE(WaitForPicture(title, 40, kTitleText, 4s))
        << "one press of Enter did not show the title";
    shot = TakeScreenshot();
    // After a short game the title goes on fading in from where play left
    // the fade; at full strength it stops changing.
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(500ms);
        const Screenshot next = TakeScreenshot();
        const bool still = next.rgb == shot.rgb;
        shot = next;
        if (still) {
            break;
        }
    }
    std::this_thread::sleep_for(1s);  // some twenty title frames
    EXPECT_TRUE(TakeScreenshot().rgb == shot.rgb) << "the title did not stay";
    shot.savePng(ShotsFolder() / "title.png");

    game->hold("Return", 0.12);
    double playfield = 0;
    for (int i = 0; i < 30 && playfield <= 0.9; ++i) {
        playfield = Likeness(TakeScreenshot(), background, 6, kTitleText);
    }
    EXPECT_GT(playfield, 0.9) << "a second press started no game";
    quit();

    const int high = SavedHighScore(sandbox);
    ASSERT_GE(high, 0);
    int shown = -1;
    for (int score = 0; score <= high && shown < 0; ++score) {
        if (ShowsScoreLine(shot, score, high)) {
            shown = score;
        }
    }
    ASSERT_GE(shown, 0) << "no score line with high score " << high;
    EXPECT_EQ(shown, high) << "the title shows the finished game's score";
}

}  // namespace
}  // namespace e2e
