// Number conversions, the random draw and the clamp.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <vector>

#include "util/util.h"

namespace {

TEST(IntToChar, GivesSevenCharactersForEveryValue)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0000000"},
        {1234, "0001234"},
        {42, "0000042"},
        {9999999, "9999999"},
        {10000000, ":000000"},
        {12345678, "<345678"},
        {-5, "000000+"},
        {-42, "00000,."},
        {-1000000, "/000000"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(IntToChar(value), text) << value;
    }
}

TEST(IntToChar, ExtremesStayDefined)
{
    // Codes wrap modulo 256: 48 + 2147 and 48 - 2147.
    EXPECT_EQ(IntToChar(INT32_MAX), std::string(1, char((48 + 2147) % 256)) + "483647");
    const std::string lowest = IntToChar(INT32_MIN);
    ASSERT_EQ(lowest.size(), 7u);
    EXPECT_EQ(static_cast<unsigned char>(lowest[0]), (48 - 2147 + 256 * 9) % 256);
    EXPECT_EQ(
        lowest.substr(1),
        std::string(
            {char(48 - 4), char(48 - 8), char(48 - 3), char(48 - 6), char(48 - 4), char(48 - 8)}));
}

TEST(Power, CountsDownFromTheBase)
{
    const struct {
        int32_t base, count, result;
    } cases[] = {{7, 0, 1}, {7, 1, 7}, {2, 10, 1024}, {10, 3, 1000}, {3, -2, 3}, {0, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Power(c.base, c.count), c.result) << c.base << '^' << c.count;
    }
}

TEST(CharToInt, ReadsDigitsByPlaceValue)
{
    EXPECT_EQ(CharToInt("305"), 305);
    EXPECT_EQ(CharToInt(""), 0);
    EXPECT_EQ(CharToInt("0000042"), 42);
    EXPECT_EQ(CharToInt("123456789"), 123456789);
    // No validation: ':' is one past '9', so it counts ten at its place.
    EXPECT_EQ(CharToInt(":0"), 100);
    EXPECT_EQ(CharToInt(IntToChar(1234).c_str()), 1234);
}

TEST(CharToInt, LongTextsWrapWithoutOverflow)
{
    // 12 digits do not fit; the result is whatever the wrapped sum gives,
    // but it must be computed without undefined behaviour.
    EXPECT_EQ(CharToInt("100000000000"), static_cast<int32_t>(100000000000ull & 0xFFFFFFFFull));
}

TEST(RandomNumber, StaysWithinTheRangeAndCoversIt)
{
    std::srand(99);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(RandomNumber(1, 1), 1);
    }
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const int32_t r = RandomNumber(1, 6);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 6);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 6u);
}

// Seeded games replay: the same seed gives the same draws, another seed
// others; each value of a range comes about as often as the rest.
TEST(RandomNumber, TheSameSeedReplaysAndTheValuesComeEquallyOften)
{
    const auto drawsOf = [](unsigned seed) {
        std::srand(seed);
        std::vector<int32_t> drawn;
        for (int i = 0; i < 200; ++i) {
            drawn.push_back(RandomNumber(1, 640));
            drawn.push_back(RandomNumber(1, 3));
        }
        return drawn;
    };
    EXPECT_EQ(drawsOf(7), drawsOf(7));
    EXPECT_NE(drawsOf(7), drawsOf(8));

    std::srand(11);
    std::map<int32_t, int> counts;
    for (int i = 0; i < 60000; ++i) {
        ++counts[RandomNumber(1, 6)];
    }
    ASSERT_EQ(counts.size(), 6u);
    for (const auto& [value, count] : counts) {
        EXPECT_NEAR(count, 10000, 500) << value;
    }
}

TEST(RandomNumber, DrawsAgainBelowTheLowEnd)
{
    std::srand(5);
    for (int i = 0; i < 500; ++i) {
        const int32_t r = RandomNumber(3, 4);
        ASSERT_TRUE(r == 3 || r == 4) << r;
    }
}

TEST(ClampToInt32, SticksAtTheLimits)
{
    EXPECT_EQ(ClampToInt32(int64_t{INT32_MAX} + 10), INT32_MAX);
    EXPECT_EQ(ClampToInt32(int64_t{INT32_MIN} - 1), INT32_MIN);
    EXPECT_EQ(ClampToInt32(-17), -17);
}

}  // namespace
