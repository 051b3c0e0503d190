// The frame loop's single pass: once-per-press toggles, the order of the
// state tests within a frame, pause, and the ways a run is asked to end.
#include <gtest/gtest.h>

#include "game/frame.h"
#include "game/screens.h"
#include "headless.h"

namespace {

using Frame = Headless;

TEST_F(Frame, FullScreenFlipsOncePerPressHoweverLongItIsHeld)
{
    const struct {
        int heldFrames;
    } cases[] = {{1}, {2}, {5}};
    for (const auto& c : cases) {
        const bool before = game.fullscreen;
        setKey(SDLK_f, true);
        for (int i = 0; i < c.heldFrames; ++i) {
            runFrame(game);
        }
        setKey(SDLK_f, false);
        runFrame(game);
        EXPECT_NE(game.fullscreen, before) << c.heldFrames << " frames";
    }
}

TEST_F(Frame, EnterOnTheTitlePlaysTheFirstFrameAtOnce)
{
    setKey(SDLK_RETURN, true);
    runFrame(game);
    EXPECT_EQ(game.state, Playing);
    EXPECT_EQ(game.fade, 1);  // reset by the new game, then one playing frame
    // The playfield covered the title before the frame was shown.
    EXPECT_EQ(pixel(600, 300), rgbOf(kBackgroundSprite));
}

TEST_F(Frame, PauseFreezesPlayUntilPressedAgain)
{
    setKey(SDLK_1, true);
    runFrame(game);
    setKey(SDLK_1, false);
    setKey(SDLK_c, true);
    ASSERT_EQ(game.state, Playing);

    setKey(SDLK_p, true);
    runFrame(game);
    EXPECT_EQ(game.state, Paused);
    Object frozen[kEnemies];
    std::copy(game.enemies, game.enemies + kEnemies, frozen);
    const int32_t fade = game.fade;
    for (int i = 0; i < 4; ++i) {
        runFrame(game);  // still held: no second toggle
    }
    setKey(SDLK_p, false);
    runFrame(game);
    EXPECT_EQ(game.state, Paused);
    EXPECT_EQ(game.fade, fade);
    for (int j = 0; j < kEnemies; ++j) {
        EXPECT_EQ(game.enemies[j].x, frozen[j].x);
        EXPECT_EQ(game.enemies[j].y, frozen[j].y);
    }

    // P is read after the playing test, so play resumes from the next frame.
    setKey(SDLK_p, true);
    runFrame(game);
    EXPECT_EQ(game.state, Playing);
    EXPECT_EQ(game.fade, fade);
    runFrame(game);
    EXPECT_EQ(game.fade, fade + 1);
}

TEST_F(Frame, POnTheTitleOrGameOverChangesNothing)
{
    setKey(SDLK_p, true);
    runFrame(game);
    EXPECT_EQ(game.state, Title);
    setKey(SDLK_p, false);
    game.state = GameOver;
    setKey(SDLK_p, true);
    runFrame(game);
    EXPECT_EQ(game.state, GameOver);
}

TEST_F(Frame, TheFrameOfTheHitAlreadyShowsGameOver)
{
    startGame(game);
    game.fade = 254;
    game.enemies[0].SetPos(game.player.x, game.player.y - 10);
    game.enemies[0].SetVel(0, 0);
    runFrame(game);
    EXPECT_EQ(game.state, GameOver);
    EXPECT_GT(countPixels(0xFFFFFF, 260, 210, 140, 30), 100);
}

// A frame is 15 ms and a person's press lasts several: one press must leave
// one screen, or the title with the last scores is never seen.
TEST_F(Frame, EachPressOfEnterOrOneLeavesOneScreen)
{
    const struct {
        SDLKey key;
        int heldFrames;
    } cases[] = {{SDLK_RETURN, 1}, {SDLK_RETURN, 8}, {SDLK_1, 1}, {SDLK_1, 8}};
    for (const auto& c : cases) {
        game.state = GameOver;
        setKey(c.key, true);
        for (int i = 0; i < c.heldFrames; ++i) {
            runFrame(game);
            EXPECT_EQ(game.state, Title) << c.key << " held for " << i + 1 << " frames";
        }
        setKey(c.key, false);
        runFrame(game);
        EXPECT_EQ(game.state, Title);
        setKey(c.key, true);
        runFrame(game);
        EXPECT_EQ(game.state, Playing) << c.key;
        setKey(c.key, false);
        game.startWasHeld = false;
    }
}

TEST_F(Frame, EnterStillHeldFromTheStartDoesNotLeaveGameOver)
{
    setKey(SDLK_RETURN, true);
    runFrame(game);
    ASSERT_EQ(game.state, Playing);
    game.enemies[0].SetPos(game.player.x, game.player.y - 10);
    game.enemies[0].SetVel(0, 0);
    runFrame(game);
    ASSERT_EQ(game.state, GameOver);
    runFrame(game);
    EXPECT_EQ(game.state, GameOver);
    setKey(SDLK_RETURN, false);
    runFrame(game);
    setKey(SDLK_RETURN, true);
    runFrame(game);
    EXPECT_EQ(game.state, Title);
}

TEST_F(Frame, EscapeOrAQuitEventEndsTheRun)
{
    runFrame(game);
    EXPECT_FALSE(game.quitRequested);
    setKey(SDLK_ESCAPE, true);
    runFrame(game);
    EXPECT_TRUE(game.quitRequested);

    setKey(SDLK_ESCAPE, false);
    game.quitRequested = false;
    // A queue filled by other events must not hide the quit behind them.
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    for (int i = 0; i < 200; ++i) {
        SDL_PushEvent(&event);
    }
    runFrame(game);
    EXPECT_FALSE(game.quitRequested);
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    runFrame(game);
    EXPECT_TRUE(game.quitRequested);
}

TEST_F(Frame, FramesLastAtLeastFifteenMilliseconds)
{
    startGame(game);
    setKey(SDLK_c, true);
    const Uint32 start = SDL_GetTicks();
    for (int i = 0; i < 10; ++i) {
        runFrame(game);
    }
    EXPECT_GE(SDL_GetTicks() - start, 150u);
}

}  // namespace
