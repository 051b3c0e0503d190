// The rules of play, driven through the real updatePlaying with keys set in
// SDL's key table and a seeded generator.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "game/screens.h"
#include "headless.h"

namespace {

class Playing : public Headless {
protected:
    void SetUp() override
    {
        Headless::SetUp();
        restart();
    }

    // A fresh game as after a long pause: no keys, cooldown run out.
    void restart()
    {
        releaseAllKeys();
        game.fireCooldown = 0;
        startGame(game);
        parkEnemiesTopRight();
    }

    // Out of the way of the player and of missiles fired from mid-screen:
    // re-aimed enemies drift at most 5 pixels a frame from here.
    void parkEnemiesTopRight()
    {
        for (int j = 0; j < kEnemies; ++j) {
            game.enemies[j].SetPos(640, 0);
            game.enemies[j].SetVel(0, 0);
        }
    }

    // Frames (from 0) in which a missile left the ship, with its index: a
    // missile fired with speed 30 shows 29 at the end of its first frame.
    std::vector<std::pair<int, int>> shotsOver(int frames)
    {
        std::vector<std::pair<int, int>> shots;
        for (int f = 0; f < frames; ++f) {
            updatePlaying(game);
            for (int k = 0; k < kMissiles; ++k) {
                if (game.playerMissiles[k].velY == 29) {
                    shots.emplace_back(f, k);
                }
            }
        }
        return shots;
    }
};

using Shots = std::vector<std::pair<int, int>>;

TEST_F(Playing, FiresOnTheFirstFrameThenEveryFourth)
{
    for (SDLKey fire : {SDLK_SPACE, SDLK_5}) {
        restart();
        setKey(fire, true);
        EXPECT_EQ(shotsOver(13), (Shots{{0, 0}, {4, 1}, {8, 2}, {12, 3}})) << "key " << fire;
        const Object& first = game.playerMissiles[0];
        EXPECT_EQ(first.x, 315 + kPlayerSprite.w / 2 - kMissileSprite.w / 2);
    }
}

TEST_F(Playing, CooldownLeftByTheLastGameDelaysTheFirstShot)
{
    game.fireCooldown = 2;  // the last game ended one frame after a shot
    startGame(game);
    parkEnemiesTopRight();
    EXPECT_EQ(game.fireCooldown, 2);
    setKey(SDLK_SPACE, true);
    EXPECT_EQ(shotsOver(7), (Shots{{2, 0}, {6, 1}}));
}

TEST_F(Playing, MissileClimbs435PixelsStandsAFrameAndFallsBack)
{
    game.player.x = 3;  // far from the parked enemies' reach
    setKey(SDLK_SPACE, true);
    updatePlaying(game);
    setKey(SDLK_SPACE, false);
    const Object& missile = game.playerMissiles[0];
    const int32_t launch = kScreenHeight - kPlayerSprite.h;
    std::vector<int32_t> heights = {launch, missile.y};
    while (missile.y <= 495) {
        updatePlaying(game);
        heights.push_back(missile.y);
        ASSERT_LT(heights.size(), 200u);
    }
    std::vector<int32_t> steps;
    for (size_t i = 1; i < heights.size(); ++i) {
        steps.push_back(heights[i - 1] - heights[i]);
    }
    ASSERT_GE(steps.size(), 31u);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(steps[size_t(i)], 29 - i) << "climb step " << i;
    }
    EXPECT_EQ(steps[29], 0);
    EXPECT_EQ(steps[30], -1);
    EXPECT_EQ(*std::min_element(heights.begin(), heights.end()), launch - 435);
    EXPECT_EQ(game.score, 0);

    // Fallen below 495, the same missile is the first free one again.
    setKey(SDLK_SPACE, true);
    updatePlaying(game);
    EXPECT_EQ(missile.velY, 29);
}

TEST_F(Playing, MissileOnEnemyScoresAndRespawnsIt)
{
    Object& missile = game.playerMissiles[0];
    missile.SetPos(100, 200);
    missile.velY = 1;  // stands at 200 this frame
    game.enemies[0].SetPos(84, 190);
    game.pointsPerKill = 3;
    updatePlaying(game);
    EXPECT_EQ(game.score, 3);
    EXPECT_EQ(game.highScore, 3);  // reached in the same frame
    EXPECT_EQ(game.enemies[0].y, 0);
    EXPECT_GE(game.enemies[0].x, 1);
    EXPECT_LE(game.enemies[0].x, 640);
    EXPECT_EQ(missile.y, 500);
    EXPECT_EQ(missile.velY, 0);
    EXPECT_EQ(game.state, ::Playing);
}

TEST_F(Playing, MissilesDestroyEachOtherWithoutScoring)
{
    Object& missile = game.playerMissiles[0];
    missile.SetPos(100, 200);
    missile.velY = 1;
    game.enemyMissiles[0].SetPos(100, 190);  // falls to 200 this frame
    updatePlaying(game);
    EXPECT_EQ(game.enemyMissiles[0].y, 580);
    EXPECT_EQ(missile.y, 500);
    EXPECT_EQ(missile.velY, 0);
    EXPECT_EQ(game.score, 0);
}

TEST_F(Playing, ContactEndsTheGameUnlessCIsHeld)
{
    const Object& player = game.player;
    for (bool byMissile : {false, true}) {
        for (bool untouchable : {false, true}) {
            restart();
            if (byMissile) {
                game.enemyMissiles[0].SetPos(player.x + 10, player.y - 5);
            } else {
                game.enemies[0].SetPos(player.x, player.y - 10);
            }
            setKey(SDLK_c, untouchable);
            updatePlaying(game);
            EXPECT_EQ(game.state, untouchable ? ::Playing : GameOver)
                << (byMissile ? "enemy missile" : "enemy") << (untouchable ? " with C" : "");
            if (untouchable) {
                setKey(SDLK_c, false);
                updatePlaying(game);
                EXPECT_EQ(game.state, GameOver) << "releasing C while touched";
            }
        }
    }
}

// The ship's contact tests run inside each missile's turn, in the branch
// where that missile missed: an enemy touching the ship that the first
// missile hits is gone before any contact is asked, while one that only a
// later missile hits has already touched the ship in the first one's turn.
TEST_F(Playing, ContactIsTestedInEachMissilesTurnWhereItMissed)
{
    const struct {
        int hitter;
        GameState after;
    } cases[] = {{0, ::Playing}, {5, GameOver}};
    for (const auto& c : cases) {
        restart();
        Object& enemy = game.enemies[0];
        enemy.SetPos(game.player.x, game.player.y - 10);
        Object& missile = game.playerMissiles[c.hitter];
        missile.SetPos(enemy.x + 10, enemy.y + 5);
        missile.velY = 1;  // stands still this frame
        updatePlaying(game);
        EXPECT_EQ(game.score, 1) << "hit by missile " << c.hitter;
        EXPECT_EQ(game.state, c.after) << "hit by missile " << c.hitter;
    }
}

TEST_F(Playing, TheFrameThatEndsTheGameStillScores)
{
    game.enemies[0].SetPos(game.player.x, game.player.y - 10);
    game.playerMissiles[5].SetPos(200, 150);
    game.playerMissiles[5].velY = 1;
    game.enemies[1].SetPos(184, 140);
    game.highScore = 0;
    updatePlaying(game);
    EXPECT_EQ(game.state, GameOver);
    EXPECT_EQ(game.score, 1);
    EXPECT_EQ(game.highScore, 1);
}

TEST_F(Playing, NoEnemyFiresOnTheFirstFrameOfAGame)
{
    int fired = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::srand(seed);
        startGame(game);
        updatePlaying(game);
        for (int m = 0; m < kMissiles; ++m) {
            ASSERT_EQ(game.enemyMissiles[m].y, 590) << "seed " << seed;
        }
        // From the second frame on, missiles leave from an enemy's bottom
        // edge, centred by the player missile's width.
        Object before[kEnemies];
        std::copy(game.enemies, game.enemies + kEnemies, before);
        updatePlaying(game);
        for (int m = 0; m < kMissiles; ++m) {
            const Object& missile = game.enemyMissiles[m];
            if (missile.y == 600) {
                continue;
            }
            ++fired;
            bool fromAnEnemy = false;
            for (const Object& enemy : before) {
                fromAnEnemy |= missile.x == enemy.x + kEnemySprite.w / 2 - kMissileSprite.w / 2
                    && missile.y == enemy.y + kEnemySprite.h + 10;
            }
            EXPECT_TRUE(fromAnEnemy) << "seed " << seed << " missile " << m;
        }
    }
    EXPECT_GT(fired, 5);
}

TEST_F(Playing, NoFreeEnemyMissileMeansNoShot)
{
    auto run = [this](bool oneFree) {
        std::srand(77);
        startGame(game);
        parkEnemiesTopRight();
        for (int m = 0; m < kMissiles; ++m) {
            game.enemyMissiles[m].SetPos(-1000, 100);
        }
        if (oneFree) {
            game.enemyMissiles[kMissiles - 1].y = 600;
        }
        for (int f = 0; f < 40; ++f) {
            updatePlaying(game);
        }
        int moved = 0;
        for (int m = 0; m < kMissiles; ++m) {
            moved += game.enemyMissiles[m].x != -1000;
        }
        return moved;
    };
    EXPECT_EQ(run(false), 0);
    // The same draws with one missile free do fire it: the rolls came up.
    EXPECT_EQ(run(true), 1);
}

TEST_F(Playing, ThePlayerStopsShortOfTheEdges)
{
    const struct {
        std::vector<SDLKey> keys;
        int32_t x;
    } cases[] = {
        {{SDLK_LEFT}, 3},
        {{SDLK_4}, 3},
        {{SDLK_RIGHT}, 640 - kPlayerSprite.w - 3},
        {{SDLK_6}, 640 - kPlayerSprite.w - 3},
        {{SDLK_LEFT, SDLK_RIGHT}, 315},
    };
    for (const auto& c : cases) {
        startGame(game);
        releaseAllKeys();
        setKey(SDLK_c, true);
        for (SDLKey key : c.keys) {
            setKey(key, true);
        }
        for (int f = 0; f < 200; ++f) {
            updatePlaying(game);
        }
        EXPECT_EQ(game.player.x, c.x) << "first key " << c.keys.front();
        EXPECT_EQ(game.player.y, kScreenHeight - kPlayerSprite.h);
    }
}

TEST_F(Playing, HighScoreCatchesUpAtTheTopOfTheFrame)
{
    game.score = 10;
    game.highScore = 5;
    updatePlaying(game);
    EXPECT_EQ(game.highScore, 10);

    game.score = 0;
    game.highScore = -40;  // as a settings file may hold
    updatePlaying(game);
    EXPECT_EQ(game.highScore, 0);
}

TEST_F(Playing, StartGameResetsThePlayAndLeavesTheRest)
{
    for (int k = 0; k < kMissiles; ++k) {
        game.playerMissiles[k].SetPos(123, 40);
        game.playerMissiles[k].velY = 9;
        game.enemyMissiles[k].SetPos(77, 50);
        game.enemyMissiles[k].SetVel(7, 8);
    }
    game.fireCooldown = -50;
    game.fade = 200;
    game.score = 9;
    game.pointsPerKill = 4;
    game.highScore = 30;
    game.state = Title;
    startGame(game);
    EXPECT_EQ(game.state, ::Playing);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(game.pointsPerKill, 1);
    EXPECT_EQ(game.fade, 0);
    EXPECT_EQ(game.fireCooldown, -50);
    EXPECT_EQ(game.highScore, 30);
    EXPECT_EQ(game.player.type, Player);
    EXPECT_EQ(game.player.x, 315);
    EXPECT_EQ(game.player.y + game.player.GetHeight(), 480);
    for (int j = 0; j < kEnemies; ++j) {
        EXPECT_EQ(game.enemies[j].type, Enemy);
        EXPECT_EQ(game.enemies[j].y, 0);
        EXPECT_NE(game.enemies[j].velX, 0);
    }
    for (int k = 0; k < kMissiles; ++k) {
        const Object& mine = game.playerMissiles[k];
        const Object& theirs = game.enemyMissiles[k];
        ASSERT_EQ(mine.type, PlayerMissile);
        ASSERT_EQ(mine.y, 500);
        ASSERT_EQ(mine.velY, 0);
        ASSERT_EQ(mine.x, 123);
        ASSERT_EQ(theirs.type, EnemyMissile);
        ASSERT_EQ(theirs.y, 580);
        ASSERT_EQ(theirs.x, 77);
        ASSERT_EQ(theirs.velX, 7);
    }
}

TEST_F(Playing, EndlessQuantitiesStickAtTheirLimits)
{
    Object& falling = game.playerMissiles[0];
    falling.SetPos(0, INT32_MAX - 3);
    falling.velY = -100;
    Object& fastest = game.playerMissiles[1];
    fastest.SetPos(0, 600);
    fastest.velY = INT32_MIN;
    game.enemyMissiles[0].SetPos(300, INT32_MAX - 5);
    game.fireCooldown = INT32_MIN;
    game.score = INT32_MAX;
    game.playerMissiles[2].SetPos(100, 200);
    game.playerMissiles[2].velY = 1;
    game.enemies[0].SetPos(84, 190);
    updatePlaying(game);
    EXPECT_EQ(falling.y, INT32_MAX);
    EXPECT_EQ(fastest.velY, INT32_MIN);
    EXPECT_EQ(fastest.y, INT32_MAX);
    EXPECT_EQ(game.enemyMissiles[0].y, INT32_MAX);
    EXPECT_EQ(game.fireCooldown, INT32_MIN);
    EXPECT_EQ(game.score, INT32_MAX);
}

// Far past the point where free missiles would leave the int32 range; the
// sanitizer build turns any overflow here into a failure.
TEST_F(Playing, ALongGameStaysDefined)
{
    setKey(SDLK_c, true);
    // Player missiles apart from enemy missiles, so that none resets another.
    for (int k = 0; k < kMissiles; ++k) {
        game.playerMissiles[k].x = -500;
        game.enemyMissiles[k].x = -900;
    }
    for (int f = 0; f < 70000; ++f) {
        updatePlaying(game);
        if (f % 1000 == 0) {
            drawPlayfield(game);
        }
    }
    for (int k = 0; k < kMissiles; ++k) {
        ASSERT_EQ(game.playerMissiles[k].y, INT32_MAX) << k;
    }
    EXPECT_EQ(game.state, ::Playing);
    EXPECT_GE(game.highScore, game.score);
}

}  // namespace
