// Enemy wandering, re-entry and the sizes objects report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "headless.h"
#include "objects/object.h"
#include "util/util.h"

namespace {

// The first `count` seeds whose first draw of 1 to 60 is (or is not) 3,
// the re-aim roll of a step.
std::vector<unsigned> seedsWhereReaim(bool reaim, size_t count)
{
    std::vector<unsigned> seeds;
    for (unsigned seed = 1; seeds.size() < count; ++seed) {
        std::srand(seed);
        if ((RandomNumber(1, 60) == 3) == reaim) {
            seeds.push_back(seed);
        }
    }
    return seeds;
}

unsigned seedWhereReaim(bool reaim)
{
    return seedsWhereReaim(reaim, 1)[0];
}

// The draws that follow `seed`, each within its range, in order: what a
// replay of the same seed sees the game draw.
struct Range {
    int32_t low, high;
};
std::vector<int32_t> drawsAfter(unsigned seed, std::initializer_list<Range> ranges)
{
    std::srand(seed);
    std::vector<int32_t> drawn;
    for (const Range& range : ranges) {
        drawn.push_back(RandomNumber(range.low, range.high));
    }
    return drawn;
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

// A re-aim comes after the step: the enemy then heads right at a fresh
// speed of 1 to 5 across and 1 to 5 up or down, every one of them over many
// re-aims; its draws are the roll, the speed across, the speed down, the
// vertical sign. Without the roll the speed stays.
TEST(ObjectMove, ReaimHeadsRightWithAFreshSpeed)
{
    std::set<int32_t> across, down;
    for (const unsigned seed : seedsWhereReaim(true, 300)) {
        const std::vector<int32_t> drawn = drawsAfter(seed, {{1, 60}, {1, 5}, {1, 5}, {1, 2}});
        std::srand(seed);
        Object enemy;
        enemy.type = Enemy;
        enemy.SetPos(100, 100);
        enemy.SetVel(-3, 2);
        enemy.Move();
        ASSERT_EQ(enemy.x, 97) << "seed " << seed;
        ASSERT_EQ(enemy.y, 102) << "seed " << seed;
        ASSERT_TRUE(enemy.velX >= 1 && enemy.velX <= 5) << enemy.velX;
        ASSERT_TRUE(std::abs(enemy.velY) >= 1 && std::abs(enemy.velY) <= 5) << enemy.velY;
        EXPECT_EQ(enemy.velX, drawn[1]) << "seed " << seed;
        EXPECT_EQ(std::abs(enemy.velY), drawn[2]) << "seed " << seed;
        EXPECT_EQ(enemy.velY < 0, drawn[3] == 1) << "seed " << seed;
        across.insert(enemy.velX);
        down.insert(enemy.velY);
    }
    EXPECT_EQ(across.size(), 5u) << "every speed across";
    EXPECT_EQ(down.size(), 10u) << "every speed, up and down";

    std::srand(seedWhereReaim(false));
    Object enemy;
    enemy.type = Enemy;
    enemy.SetPos(100, 100);
    enemy.SetVel(-3, 2);
    enemy.Move();
    EXPECT_EQ(enemy.velX, -3);
    EXPECT_EQ(enemy.velY, 2);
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

// A re-entry is at the top edge, anywhere across it, at 1 to 4 across and
// 1 to 3 down or up, every heading over many spawns; its draws are the
// place, the speed across, the speed down, the vertical sign, then the
// horizontal one, so that a seeded game replays.
TEST(ObjectSpawn, EntersAtTheTopInTheDrawOrder)
{
    std::set<std::pair<int32_t, int32_t>> headings;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const std::vector<int32_t> drawn
            = drawsAfter(seed, {{1, 640}, {1, 4}, {1, 3}, {1, 2}, {1, 2}});
        std::srand(seed);
        Object enemy;
        enemy.SetPos(5, 300);
        enemy.Spawn();
        EXPECT_EQ(enemy.y, 0);
        EXPECT_EQ(enemy.x, drawn[0]) << "seed " << seed;
        EXPECT_EQ(std::abs(enemy.velX), drawn[1]) << "seed " << seed;
        EXPECT_EQ(std::abs(enemy.velY), drawn[2]) << "seed " << seed;
        EXPECT_EQ(enemy.velY < 0, drawn[3] == 1) << "seed " << seed;
        EXPECT_EQ(enemy.velX < 0, drawn[4] == 1) << "seed " << seed;
        headings.insert({enemy.velX, enemy.velY});
    }
    EXPECT_EQ(headings.size(), 8u * 6u) << "every heading, each way";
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
