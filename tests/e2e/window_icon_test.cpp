// The window's icon as the window manager reads it (_NET_WM_ICON), and a
// game that plays on without one when the icon file is missing or bad.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "crafted_images.h"
#include "harness.h"

namespace e2e {
namespace {

// The window's _NET_WM_ICON: width, height, then ARGB pixels row by row;
// empty if the window has none.
std::vector<uint32_t> windowIcon(const std::string& window)
{
    const std::string out = Shell("xprop -id " + window + " 32c _NET_WM_ICON 2>/dev/null");
    std::vector<uint32_t> values;
    const size_t equals = out.find(" = ");
    if (equals == std::string::npos) {
        return values;
    }
    std::istringstream in(out.substr(equals + 3));
    for (unsigned long value; in >> value;) {
        values.push_back(uint32_t(value));
        in.ignore(1);  // the comma
    }
    return values;
}

// The icon as made is shown; an icon that is missing, larger than the window
// system takes, not PNG, cut short or not a regular file is skipped, and
// the game plays and ends as ever.
TEST(WindowIcon, TheWindowShowsTheIconAndABadOrMissingOneChangesNothingElse)
{
    const auto bytes = [](std::string content) {
        return
            [content](const fs::path& path) { std::ofstream(path, std::ios::binary) << content; };
    };
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;  // nullptr: the icon as made
    } cases[] = {
        {"the icon as made", nullptr},
        {"no icon file", [](const fs::path& path) { fs::remove(path); }},
        {"a PNG of 2048 x 2048",
         [](const fs::path& path) {
             Shell("convert -size 2048x2048 xc:'#336699' PNG32:'" + path.string() + "'");
         }},
        {"a GIF claiming 16384 x 16384", bytes(CraftedGif(16384, 16384))},
        {"a PNG cut short", CutInHalf},
        {"a PNG with its first byte changed", ChangeFirstByte},
        {"a FIFO",
         [](const fs::path& path) {
             fs::remove(path);
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        const fs::path iconPath = sandbox.art() / "icon.png";
        const Screenshot file = ReadImage(iconPath);
        if (c.make) {
            c.make(iconPath);
        }
        GameRun game(sandbox);
        const std::string window = game.waitForWindow();
        EXPECT_FALSE(window.empty()) << game.standardError();
        if (window.empty()) {
            continue;
        }
        const std::vector<uint32_t> icon = windowIcon(window);
        if (!c.make) {
            ASSERT_GE(icon.size(), 2u) << "the window has no icon";
            const int w = int(icon[0]);
            const int h = int(icon[1]);
            ASSERT_EQ(w, file.width);
            ASSERT_EQ(h, file.height);
            ASSERT_EQ(icon.size(), size_t(2 + w * h));
            const auto at = [&](int x, int y) { return icon[2 + size_t(y) * w + x]; };
            EXPECT_EQ(at(0, 0) >> 24, 0u) << "the corner is not clear";
            EXPECT_EQ(at(w / 2, h / 2) >> 24, 255u);
            EXPECT_EQ(at(w / 2, h / 2) & 0xFFFFFF, file.at(w / 2, h / 2));
        } else {
            EXPECT_TRUE(icon.empty());
        }
        game.hold("Escape", 0.12);
        EXPECT_EQ(game.waitForExit(), 0) << game.standardError();
        EXPECT_EQ(game.standardError(), "");
        EXPECT_TRUE(sandbox.readSettings().has_value());
    }
}

}  // namespace
}  // namespace e2e
