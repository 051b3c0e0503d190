// The frame loop's single pass: global keys, the state's work, present, pace.
#include "game/frame.h"

#include "game/controls.h"
#include "game/game.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "game/screens.h"
#include "game/settings.h"
#include "platform/outside.h"

// One sleep: waking every millisecond to poll the clock costs more than
// the frame's drawing, and browsers stretch short timers to 4 ms.
void paceFrame(Uint32 frameStart)
{
    const Uint32 elapsed = SDL_GetTicks() - frameStart;
    SDL_Delay((elapsed < 10 ? 10 - elapsed : 0) + 5);
}

// The window's close and the ending signals end the run after this frame,
// as Escape does; a game in play pauses, as on P, while the player looks
// away; and a run that may be ended without a later chance saves at once.
void answerOutside(Game& game, const Outside& outside)
{
    if (outside.quit) {
        game.quitRequested = true;
    }
    if (outside.saveNow) {
        saveSettingsAndReport(game);
        // The game in play too, as it stands: the run may end before it does.
        if (game.tape != nullptr) {
            Tape standing = *game.tape;
            if (game.state == Playing || game.state == Paused) {
                FinishRecording(standing, game, GameEnd::Quit);
            }
            SaveKeptGameAndReport(standing);
        }
    }
    if (outside.lookedAway && game.state == Playing) {
        game.state = Paused;
    }
}

void runFrame(Game& game)
{
    game.frameStart = SDL_GetTicks();
    answerOutside(game, PollOutside());
    // Only the next start sees the new choice, through the settings file.
    if (ActionPressed(game, Action::FullScreen)) {
        game.fullscreen = !game.fullscreen;
    }
    // Each state test sees what the previous one changed in this frame.
    if (game.state == Title) {
        titleFrame(game);
    }
    if (game.state == Playing) {
        updatePlaying(game);
        TapeFramePlayed(game);
        drawPlayfield(game);
    }
    if (ActionPressed(game, Action::Pause)) {
        if (game.state == Playing) {
            game.state = Paused;
        } else if (game.state == Paused) {
            game.state = Playing;
        }
    }
    if (game.state == GameOver) {
        gameOverFrame(game);
    }
    ShowPlayState(game.state == Paused, game.state == GameOver);
    SDL_Flip(game.screen);
    if (ActionHeld(game, Action::Quit)) {
        game.quitRequested = true;
    }
    paceFrame(game.frameStart);
}
