// The title screen, the score line it shares with the playfield, and the
// start of a new game.
#include "game/controls.h"
#include "game/game.h"
#include "game/replay.h"
#include "game/screens.h"
#include "util/util.h"

void renderScoreLine(Game& game)
{
    if (game.scoreText != nullptr) {
        SDL_FreeSurface(game.scoreText);
    }
    game.scoreLine
        = "Score: " + IntToChar(game.score) + "          High Score: " + IntToChar(game.highScore);
    // A line that fails to render stays nullptr and is simply not drawn.
    game.scoreText = TTF_RenderText_Solid(game.font, game.scoreLine.c_str(), game.textColour);
}

void advanceTitleFade(Game& game)
{
    if (game.fade <= 254) {
        ++game.fade;
    }
}

void drawTitle(Game& game)
{
    renderScoreLine(game);
    // Not cleared first: the title blends over whatever the screen holds,
    // which is how it fades in from black at the first start.
    DrawSurface(0, 0, img_title, game.screen, game.fade);
    DrawSurface(20, 0, game.scoreText, game.screen, game.fade);
}

void titleFrame(Game& game)
{
    advanceTitleFade(game);
    drawTitle(game);
    if (ActionPressed(game, Action::Start)) {
        startGame(game);
    }
    SDL_Delay(50);
}

void startGame(Game& game)
{
    TapeGameStarting(game);
    game.state = Playing;
    game.score = 0;
    game.pointsPerKill = 1;
    game.fade = 0;
    game.player.type = Player;
    game.player.SetPos(315, kScreenHeight - game.player.GetHeight());
    for (int j = 0; j < kEnemies; ++j) {
        game.enemies[j].type = Enemy;
        game.enemies[j].Spawn();
    }
    for (int k = 0; k < kMissiles; ++k) {
        game.playerMissiles[k].type = PlayerMissile;
        game.playerMissiles[k].y = kPlayerMissileParked;
        game.playerMissiles[k].velY = 0;
    }
    for (int m = 0; m < kMissiles; ++m) {
        game.enemyMissiles[m].type = EnemyMissile;
        game.enemyMissiles[m].y = kEnemyMissileParked;
    }
}
