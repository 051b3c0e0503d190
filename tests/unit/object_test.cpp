// Enemy wandering, re-entry and the sizes objects report.
#include <gtest/gtest.h>

#include "headless.h"
#include "objects/object.h"
#include "util/util.h"

namespace {

// A seed whose first rand() % 60 + 1 is (or is not) 3, the re-aim roll.
unsigned seedWhereReaim(bool reaim)
{
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if ((std::rand() % 60 + 1 == 3) == reaim) {
            return seed;
        }
    }
}

struct BounceCase {
    int32_t x, y, velX, velY;
    int32_t endX, endY, endVelX, endVelY;
};

TEST(ObjectMove, BouncesOffTheScreenEdges)
{
    const BounceCase cases[] = {
        {100, 478, 1, 5, 101, 480, 1, -5},   // bottom edge
        {2, 100, -4, -1, 0, 99, 4, -1},      // left edge
        {638, 50, 3, 1, 640, 51, -3, 1},     // right edge: x may reach 640
        {200, 1, 1, -3, 201, 0, 1, 3},       // top edge, as after a spawn heading up
        {640, 480, 2, 2, 640, 480, -2, -2},  // a corner turns both
    };
    for (const BounceCase& c : cases) {
        std::srand(seedWhereReaim(false));
        Object enemy;
        enemy.type = Enemy;
        enemy.SetPos(c.x, c.y);
        enemy.SetVel(c.velX, c.velY);
        // Keep the lower-half turn-back out of the way: it only acts on a
        // downward speed, and none of these cases end heading down below 300.
        enemy.Move();
        EXPECT_EQ(enemy.x, c.endX) << c.x << ',' << c.y;
        EXPECT_EQ(enemy.y, c.endY) << c.x << ',' << c.y;
        EXPECT_EQ(enemy.velX, c.endVelX) << c.x << ',' << c.y;
        EXPECT_EQ(enemy.velY, c.endVelY) << c.x << ',' << c.y;
    }
}

TEST(ObjectMove, ReaimHeadsRightWithAFreshSpeed)
{
    const unsigned seed = seedWhereReaim(true);
    std::srand(seed);
    std::rand();
    const int32_t vx = std::rand() % 5 + 1;
    int32_t vy = std::rand() % 5 + 1;
    if (std::rand() % 2 + 1 == 1) {
        vy = -vy;
    }
    std::srand(seed);
    Object enemy;
    enemy.type = Enemy;
    enemy.SetPos(100, 100);
    enemy.SetVel(-3, 2);
    enemy.Move();
    EXPECT_EQ(enemy.x, 97);
    EXPECT_EQ(enemy.y, 102);
    EXPECT_EQ(enemy.velX, vx);
    EXPECT_GT(enemy.velX, 0);
    EXPECT_EQ(enemy.velY, vy);
}

TEST(ObjectMove, SometimesTurnsBackInTheLowerHalf)
{
    int turned = 0;
    std::srand(42);
    for (int i = 0; i < 2000; ++i) {
        Object enemy;
        enemy.type = Enemy;
        enemy.SetPos(300, 350);
        enemy.SetVel(0, 1);
        enemy.Move();
        if (enemy.velY < 0) {
            ++turned;
        }
    }
    // One in ten turns back, plus the odd re-aim upward.
    EXPECT_GT(turned, 120);
    EXPECT_LT(turned, 300);
}

TEST(ObjectSpawn, EntersAtTheTopInTheDrawOrder)
{
    for (unsigned seed : {1u, 2u, 3u, 50u, 999u}) {
        std::srand(seed);
        const int32_t x = std::rand() % 640 + 1;
        int32_t vx = std::rand() % 4 + 1;
        int32_t vy = std::rand() % 3 + 1;
        if (std::rand() % 2 + 1 == 1) {
            vy = -vy;
        }
        if (std::rand() % 2 + 1 == 1) {
            vx = -vx;
        }
        std::srand(seed);
        Object enemy;
        enemy.SetPos(5, 300);
        enemy.Spawn();
        EXPECT_EQ(enemy.x, x);
        EXPECT_EQ(enemy.y, 0);
        EXPECT_EQ(enemy.velX, vx);
        EXPECT_EQ(enemy.velY, vy);
    }
    std::srand(3);
    for (int i = 0; i < 500; ++i) {
        Object enemy;
        enemy.Spawn();
        ASSERT_GE(enemy.x, 1);
        ASSERT_LE(enemy.x, 640);
        ASSERT_TRUE(std::abs(enemy.velX) >= 1 && std::abs(enemy.velX) <= 4);
        ASSERT_TRUE(std::abs(enemy.velY) >= 1 && std::abs(enemy.velY) <= 3);
    }
}

using ObjectSize = Headless;

TEST_F(ObjectSize, ComesFromTheKindsSprite)
{
    const struct {
        int32_t type;
        int32_t w, h;
    } cases[] = {
        {Player, kPlayerSprite.w, kPlayerSprite.h},
        {Enemy, kEnemySprite.w, kEnemySprite.h},
        {PlayerMissile, kMissileSprite.w, kMissileSprite.h},
        // Enemy missiles report the player missile's image, not their own.
        {EnemyMissile, kMissileSprite.w, kMissileSprite.h},
        {1, -1, -1},
        {3, -1, -1},
        {5, -1, -1},
        {7, -1, -1},
        {8, -1, -1},
    };
    for (const auto& c : cases) {
        Object object;
        object.type = c.type;
        EXPECT_EQ(object.GetWidth(), c.w) << "type " << c.type;
        EXPECT_EQ(object.GetHeight(), c.h) << "type " << c.type;
    }
    ASSERT_NE(kEnemyMissileSprite.w, kMissileSprite.w);
}

}  // namespace
