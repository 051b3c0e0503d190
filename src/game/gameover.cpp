// The game-over screen: the text over the last playfield frame.
#include "game/controls.h"
#include "game/game.h"
#include "game/screens.h"
#include "util/util.h"

void gameOverFrame(Game& game)
{
    if (game.gameOverText != nullptr) {
        SDL_FreeSurface(game.gameOverText);
    }
    game.gameOverText = TTF_RenderText_Solid(game.font, "GAME OVER", game.textColour);
    DrawSurface(260, 210, game.gameOverText, game.screen, 255);
    if (ActionPressed(game, Action::Start)) {
        game.state = Title;
    }
}
