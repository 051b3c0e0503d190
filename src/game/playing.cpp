// The rules of play, one frame at a time.
#include "game/controls.h"
#include "game/game.h"
#include "game/screens.h"
#include "objects/collision.h"
#include "util/util.h"

struct Box {
    int32_t x, y, w, h;
};

static Box boxOf(const Object& object)
{
    return {object.x, object.y, object.GetWidth(), object.GetHeight()};
}

static bool overlap(const Box& a, const Box& b)
{
    return Collision(a.x, b.x, a.y, b.y, a.w, b.w, a.h, b.h);
}

// The boxes the hit tests of one frame work on, and whether each enemy and
// enemy missile touches the player. The hit tests run 11,000 times a frame
// (each player missile against every enemy and enemy missile), so these are worked out once and
// kept up to date as hits move things, which gives the same answers as testing the objects afresh.
struct HitBoard {
    Box player;
    Box enemies[kEnemies];
    Box enemyMissiles[kMissiles];
    bool enemyTouches[kEnemies];
    bool enemyMissileTouches[kMissiles];

    void setEnemy(int j, const Object& enemy)
    {
        enemies[j] = boxOf(enemy);
        enemyTouches[j] = overlap(enemies[j], player);
    }
    void setEnemyMissile(int m, const Object& missile)
    {
        enemyMissiles[m] = boxOf(missile);
        enemyMissileTouches[m] = overlap(enemyMissiles[m], player);
    }
};

// Asked afresh at each contact test, as a key test pumps at each call.
static bool untouchable(const Game& game)
{
    return ActionHeld(game, Action::Practice);
}

// Points scored in a frame reach the best score at once, so that it is
// never below a score the player has reached.
static void catchUpHighScore(Game& game)
{
    if (game.score > game.highScore) {
        game.highScore = game.score;
    }
}

static void movePlayer(Game& game)
{
    Object& player = game.player;
    if (ActionHeld(game, Action::Right) && player.x + 3 < kScreenWidth - player.GetWidth()) {
        player.x += 3;
    }
    if (ActionHeld(game, Action::Left) && player.x - 3 > 0) {
        player.x -= 3;
    }
}

static void firePlayerMissile(Game& game)
{
    if (game.fireCooldown >= 0) {
        return;
    }
    const Object& player = game.player;
    for (int k = 0; k < kMissiles; ++k) {
        Object& missile = game.playerMissiles[k];
        if (missile.y > kPlayerMissileFreeBelow) {
            missile.SetPos(player.x + player.GetWidth() / 2 - missile.GetWidth() / 2, player.y);
            game.fireCooldown = 3;
            missile.velY = 30;
            return;
        }
    }
}

// Enemy missiles are centred by the width an EnemyMissile reports, that of
// the player missile's image.
static void enemyFires(Game& game, const Object& enemy)
{
    for (int m = 0; m < kMissiles; ++m) {
        Object& missile = game.enemyMissiles[m];
        if (missile.y > kEnemyMissileParked) {
            missile.SetPos(enemy.x + enemy.GetWidth() / 2 - missile.GetWidth() / 2,
                           enemy.y + enemy.GetHeight());
            return;
        }
    }
}

static void parkPlayerMissile(Object& missile)
{
    missile.y = kPlayerMissileParked;
    missile.velY = 0;
}

// The player's contact tests sit in the otherwise-branch of each missile's
// test, once per missile: that nesting is part of the rules.
static void resolveHits(Game& game, HitBoard& board, Object& missile)
{
    Box shot = boxOf(missile);
    for (int j = 0; j < kEnemies; ++j) {
        if (overlap(board.enemies[j], shot)) {
            game.score = ClampToInt32(int64_t{game.score} + game.pointsPerKill);
            game.enemies[j].Spawn();
            board.setEnemy(j, game.enemies[j]);
            parkPlayerMissile(missile);
            shot = boxOf(missile);
        } else if (board.enemyTouches[j] && !untouchable(game)) {
            game.state = GameOver;
        }
    }
    for (int m = 0; m < kMissiles; ++m) {
        if (overlap(board.enemyMissiles[m], shot)) {
            game.enemyMissiles[m].y = kEnemyMissileParked;
            board.setEnemyMissile(m, game.enemyMissiles[m]);
            parkPlayerMissile(missile);
            shot = boxOf(missile);
        } else if (board.enemyMissileTouches[m] && !untouchable(game)) {
            game.state = GameOver;
        }
    }
}

static void moveMissilesAndResolveHits(Game& game)
{
    HitBoard board;
    board.player = boxOf(game.player);
    for (int j = 0; j < kEnemies; ++j) {
        board.setEnemy(j, game.enemies[j]);
    }
    for (int m = 0; m < kMissiles; ++m) {
        board.setEnemyMissile(m, game.enemyMissiles[m]);
    }
    // Free missiles keep falling and take part in every test, like the rest.
    for (int k = 0; k < kMissiles; ++k) {
        Object& missile = game.playerMissiles[k];
        missile.velY = ClampToInt32(int64_t{missile.velY} - 1);
        missile.y = ClampToInt32(int64_t{missile.y} - missile.velY);
        resolveHits(game, board, missile);
    }
}

void updatePlaying(Game& game)
{
    if (game.fade <= 254) {
        ++game.fade;
    }
    catchUpHighScore(game);
    movePlayer(game);
    game.fireCooldown = ClampToInt32(int64_t{game.fireCooldown} - 1);
    if (ActionHeld(game, Action::Fire)) {
        firePlayerMissile(game);
    }
    for (int j = 0; j < kEnemies; ++j) {
        if (RandomNumber(1, 100) == 5) {
            enemyFires(game, game.enemies[j]);
        }
        game.enemies[j].Move();
    }
    for (int m = 0; m < kMissiles; ++m) {
        game.enemyMissiles[m].y = ClampToInt32(int64_t{game.enemyMissiles[m].y} + 10);
    }
    moveMissilesAndResolveHits(game);
    catchUpHighScore(game);
}
