// The overlap test of two boxes, case by case by geometry.
#include <gtest/gtest.h>

#include <climits>

#include "objects/collision.h"

namespace {

// Runs the overlap test over a table of box pairs with their expected answers, giving each pair in
// both orders. GoogleTest makes a separate test of each Case, named from its text. collide spreads
// two boxes into Collision's argument order, where the values of the first and second box
// alternate.
struct Box {
    int32_t x, y, w, h;
};

struct Case {
    const char* name;
    Box a, b;
    bool overlap;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Case's namespace; a
// failing case then prints its boxes rather than raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name << ": (" << c.a.x << ',' << c.a.y << ',' << c.a.w << ',' << c.a.h << ") vs ("
        << c.b.x << ',' << c.b.y << ',' << c.b.w << ',' << c.b.h << ')';
}

class CollisionCases : public ::testing::TestWithParam<Case> {};

bool collide(Box a, Box b)
{
    return Collision(a.x, b.x, a.y, b.y, a.w, b.w, a.h, b.h);
}

TEST_P(CollisionCases, AnswersTheSameEitherWayRound)
{
    const Case& c = GetParam();
    EXPECT_EQ(collide(c.a, c.b), c.overlap);
    EXPECT_EQ(collide(c.b, c.a), c.overlap);
}

// Far edges count as touching: a box at 0 of width 10 meets one at 10 but not one at 11.
INSTANTIATE_TEST_SUITE_P(
    Geometry, CollisionCases,
    ::testing::Values(
        Case{"corners touch", {0, 0, 10, 10}, {10, 10, 5, 5}, true},
        Case{"gap of one to the right", {0, 0, 10, 10}, {11, 0, 5, 5}, false},
        Case{"gap of one below", {0, 0, 10, 10}, {0, 11, 10, 10}, false},
        Case{"share the row y = 10", {0, 0, 10, 10}, {0, 10, 10, 10}, true},
        Case{"small inside large", {0, 0, 100, 100}, {40, 40, 5, 5}, true},
        Case{"partial overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, true},
        Case{"same box", {3, 4, 5, 6}, {3, 4, 5, 6}, true},
        Case{"wide box across a tall one", {0, 10, 100, 5}, {50, 0, 5, 100}, true},
        Case{"apart horizontally only", {0, 0, 10, 10}, {50, 5, 10, 10}, false},
        Case{"apart vertically only", {0, 0, 10, 10}, {5, 50, 10, 10}, false},
        Case{"negative coordinates", {-20, -20, 10, 10}, {-10, -10, 4, 4}, true},
        // A free missile that has fallen to the int32 limit must neither
        // overflow nor reach back onto the screen.
        Case{"parked at the limit", {0, INT32_MAX, 4, 12}, {0, 470, 36, 28}, false},
        Case{"both at the limit", {0, INT32_MAX, 4, 12}, {0, INT32_MAX - 5, 4, 12}, true}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // Test names may hold only letters, digits and underscores, and must stay unique after the
        // change: "share the row y = 10" becomes share_the_row_y___10.
        std::string name = info.param.name;
        for (char& ch : name) {
            // isalnum is undefined for negative values, which a plain char can have, hence the
            // cast.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

}  // namespace
