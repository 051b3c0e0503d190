// The window's whole multiple of the 640 x 480 picture on desktops of many
// sizes: the largest that fits with room to spare, 1 to 3.
#include <gtest/gtest.h>

#include "platform/window_scale.h"

namespace {

TEST(WindowScale, TheLargestMultipleThatFitsWithRoomToSpare)
{
    const struct {
        int width, height;
        int scale;
    } cases[] = {
        {320, 240, 1},  // smaller than the picture: no smaller than it
        {640, 480, 1},
        {1024, 768, 1},
        {1366, 768, 1},
        {1280, 1024, 1},  // 2 x: 960 is more than 8/9 of 1024
        {1920, 1080, 2},  // 960 is 8/9 of 1080 exactly
        {1920, 1200, 2},
        {2560, 1440, 2},
        {2560, 1600, 2},  // 3 x: 1440 is 9/10 of 1600
        {2000, 1619, 2},
        {2000, 1620, 3},  // 3 x needs 1440 = 8/9 of 1620
        {3840, 2160, 3},
        {5120, 2880, 3},  // 3 x at most
        {1080, 1920, 1},  // portrait: 1280 is wider than the desktop
        {1279, 1080, 1},
        {1280, 1080, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowScaleFor(640, 480, c.width, c.height), c.scale)
            << c.width << " x " << c.height;
    }
}

}  // namespace
