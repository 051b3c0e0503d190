// The frame loop's single pass: global keys, the state's work, present, pace.
#include "game/frame.h"

#include "game/game.h"
#include "game/hidden.h"
#include "game/screens.h"
#include "platform/quit.h"
#include "platform/web.h"
#include "util/util.h"

// At least 10 ms from the top of the frame, then 5 ms more, as one sleep:
// waking every millisecond to poll the clock costs more than the frame's
// drawing, and browsers stretch short timers to 4 ms.
static void pace(Uint32 frameStart)
{
    const Uint32 elapsed = SDL_GetTicks() - frameStart;
    SDL_Delay((elapsed < 10 ? 10 - elapsed : 0) + 5);
}

void runFrame(Game& game)
{
    game.frameStart = SDL_GetTicks();
    // The browser build's page was hidden: save now, and pause a game in play.
    if (TakePageHidden()) {
        pageHidden(game);
    }
    // Only the next start sees the new choice, through the settings file.
    if (CheckKeyPress(SDLK_f, game.fWasHeld)) {
        game.fullscreen = !game.fullscreen;
    }
    // Each state test sees what the previous one changed in this frame.
    if (game.state == Title) {
        titleFrame(game);
    }
    if (game.state == Playing) {
        updatePlaying(game);
        drawPlayfield(game);
    }
    if (CheckKeyPress(SDLK_p, game.pWasHeld)) {
        if (game.state == Playing) {
            game.state = Paused;
        } else if (game.state == Paused) {
            game.state = Playing;
        }
    }
    if (game.state == GameOver) {
        gameOverFrame(game);
    }
    SDL_Flip(game.screen);
    if (CheckKey(SDLK_ESCAPE) || PollQuitEvent()) {
        game.quitRequested = true;
    }
    pace(game.frameStart);
}
