// Drawing of one playing frame, back to front.
#include "game/game.h"
#include "game/screens.h"
#include "util/util.h"

static void drawAll(const Object* objects, int count, SDL_Surface* sprite, Game& game)
{
    for (int i = 0; i < count; ++i) {
        DrawSurface(objects[i].x, objects[i].y, sprite, game.screen, game.fade);
    }
}

void drawPlayfield(Game& game)
{
    renderScoreLine(game);
    // The background covers the whole screen, so nothing of the last frame stays.
    DrawSurface(0, 0, img_background, game.screen, 255);
    DrawSurface(game.player.x, game.player.y, img_player, game.screen, game.fade);
    drawAll(game.enemies, kEnemies, img_enemy, game);
    drawAll(game.playerMissiles, kMissiles, img_missile, game);
    drawAll(game.enemyMissiles, kMissiles, img_enemyMissile, game);
    DrawSurface(20, 0, game.scoreText, game.screen, game.fade);
}
