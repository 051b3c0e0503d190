// Lifetime of the playfield objects held by the run's record.
#include "game/game.h"

void createObjects(Game& game)
{
    game.player = Object{};
    game.enemies = new Object[kEnemies]{};
    game.playerMissiles = new Object[kMissiles]{};
    game.enemyMissiles = new Object[kMissiles]{};
}

void releaseObjects(Game& game)
{
    delete[] game.enemies;
    delete[] game.playerMissiles;
    delete[] game.enemyMissiles;
    game.enemies = nullptr;
    game.playerMissiles = nullptr;
    game.enemyMissiles = nullptr;
}
