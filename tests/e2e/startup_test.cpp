// Start-up, the settings file and the ways a run ends, on the real binary.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(Startup, OpensA640By480WindowAndSavesDefaultsOnEscape)
{
    Sandbox sandbox;
    fs::remove_all(sandbox.root() / "data/config");  // made at exit if missing
    GameRun game(sandbox);
    const std::string window = game.waitForWindow();
    ASSERT_FALSE(window.empty()) << game.standardError();
    EXPECT_NE(Shell("xdotool getwindowgeometry " + window).find("Geometry: 640x480"),
              std::string::npos);
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), "0\n1\n0\n");
    EXPECT_EQ(game.standardError(), "");
}

TEST(Startup, PlaysWhereSoundCannotStart)
{
    Sandbox sandbox;
    GameRun game(sandbox, {{"SDL_AUDIODRIVER", "no-such-driver"}});
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), "0\n1\n0\n");
}

// The window manager's close (Alt+F4 under openbox) ends the run as Escape.
TEST(Startup, ClosingTheWindowSavesAndExitsCleanly)
{
    XServer desktop("640x480", true);
    Sandbox sandbox;
    sandbox.writeSettings("0\n1\n9\n");
    GameRun game(sandbox);
    const std::string window = game.waitForWindow();
    ASSERT_FALSE(window.empty()) << game.standardError();
    fs::remove(sandbox.settingsPath());
    Shell("xdotool windowactivate --sync " + window + " key alt+F4");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), "0\n1\n9\n");
}

TEST(Startup, EndsWhenTheDisplayGoesAway)
{
    Sandbox sandbox;
    std::optional<GameRun> game;
    {
        XServer display;
        game.emplace(sandbox);
        ASSERT_FALSE(game->waitForWindow().empty()) << game->standardError();
    }
    EXPECT_NE(game->waitForExit(10s), -1) << "still running after its X server ended";
}

TEST(Startup, SettingsFileIsReadAndRewrittenInFull)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"1\n1\n250", "1\n1\n250\n"},  // full screen, no final line end
        {"2\n0\n99\n", "0\n1\n0\n"},   // a bad first line keeps every default
        {"0\n0\n-7\n", "0\n0\n-7\n"},
    };
    for (const auto& c : cases) {
        Sandbox sandbox;
        sandbox.writeSettings(c.before);
        GameRun game(sandbox);
        ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
        std::this_thread::sleep_for(300ms);
        game.hold("Escape");
        EXPECT_EQ(game.waitForExit(), 0) << c.before;
        EXPECT_EQ(sandbox.readSettings(), c.after) << c.before;
    }
}

TEST(Startup, OnePressOfFFlipsFullScreenOnce)
{
    for (double seconds : {0.1, 0.6}) {
        Sandbox sandbox;
        GameRun game(sandbox);
        ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
        game.hold("f", seconds);
        std::this_thread::sleep_for(200ms);
        game.hold("Escape");
        EXPECT_EQ(game.waitForExit(), 0);
        EXPECT_EQ(sandbox.readSettings(), "1\n1\n0\n") << "F held " << seconds << " s";
    }
}

TEST(Startup, TerminationSavesAndExitsCleanlyAfterManyKeyPresses)
{
    Sandbox sandbox;
    sandbox.writeSettings("0\n1\n42\n");
    GameRun game(sandbox);
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    // Far more events than SDL's queue holds.
    std::string keys;
    for (int i = 0; i < 150; ++i) {
        keys += " a";
    }
    Shell("xdotool key --delay 2" + keys);
    std::this_thread::sleep_for(300ms);
    fs::remove(sandbox.settingsPath());
    game.signal(SIGTERM);
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), "0\n1\n42\n");
}

// Blended over a black screen, the fading title is nowhere brighter than
// the title itself; over whatever a new screen happened to hold, it would be.
TEST(Startup, TheTitleFadesInFromBlack)
{
    const Screenshot title = ReadImage(fs::path(TOLVANE_SOURCE_DIR) / "data/art/title.png");
    ASSERT_EQ(title.width, 640);
    Sandbox sandbox;
    GameRun game(sandbox);
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    const Screenshot early = TakeScreenshot();
    std::this_thread::sleep_for(2s);
    const Screenshot later = TakeScreenshot();
    int brighter = 0;
    for (int y = 40; y < 480; ++y) {  // below the score line, which is white
        for (int x = 0; x < 640; ++x) {
            for (int shift : {16, 8, 0}) {
                brighter += int((early.at(x, y) >> shift) & 0xFF)
                    > int((title.at(x, y) >> shift) & 0xFF) + 2;
            }
        }
    }
    EXPECT_EQ(brighter, 0);
    EXPECT_LT(early.meanBrightness(), title.meanBrightness() / 3);
    EXPECT_GT(later.meanBrightness(), early.meanBrightness() + 5.0);
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
}

TEST(Startup, FailuresEndWithTheirMessageAndLeaveTheSettingsAlone)
{
    const std::string settings = "1\n0\n77";
    {
        Sandbox sandbox;
        sandbox.writeSettings(settings);
        fs::remove(sandbox.root() / "data/art/enemy.png");
        GameRun game(sandbox);
        EXPECT_EQ(game.waitForExit(), 1);
        const std::string err = game.standardError();
        EXPECT_EQ(err.rfind("\nCan't load the image data/art/enemy.png", 0), 0u) << err;
        EXPECT_TRUE(err.ends_with(". Sorry, but you are finished here.\n")) << err;
        EXPECT_EQ(sandbox.readSettings(), settings);
    }
    {
        // No display, and no driver asked for: SDL would run unseen.
        Sandbox sandbox;
        sandbox.writeSettings(settings);
        GameRun game(sandbox, {{"DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}});
        EXPECT_EQ(game.waitForExit(), 1);
        EXPECT_EQ(game.standardError(),
                  "\nUnable to make the SDL window. Sorry, but you are finished here.\n");
        EXPECT_EQ(sandbox.readSettings(), settings);
    }
    {
        // A fontconfig that knows no fonts at all.
        Sandbox sandbox;
        sandbox.writeSettings(settings);
        std::ofstream(sandbox.root() / "fonts.conf") << "<fontconfig></fontconfig>\n";
        GameRun game(sandbox, {{"FONTCONFIG_FILE", (sandbox.root() / "fonts.conf").string()}});
        EXPECT_EQ(game.waitForExit(), 1);
        EXPECT_EQ(
            game.standardError(),
            "\nYou must have the Courier New font installed. If you can't get it, copy another "
            "truetype font and call it COURBD.TTF in the fonts directory.\n");
        EXPECT_EQ(sandbox.readSettings(), settings);
    }
}

TEST(Startup, ASettingsFileThatCannotBeWrittenIsReported)
{
    Sandbox sandbox;
    fs::remove_all(sandbox.root() / "data/config");
    std::ofstream(sandbox.root() / "data/config") << "in the way";
    GameRun game(sandbox);
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 1);
    const std::string err = game.standardError();
    EXPECT_NE(err.find("data/config/config.dat"), std::string::npos) << err;
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
}

// Full screen on a larger display under a window manager: the window covers
// the screen and the whole 640 x 480 picture is shown, scaled to fit.
TEST(Startup, FullScreenShowsTheWholePictureScaled)
{
    XServer desktop("1024x768", true);
    Sandbox sandbox;
    sandbox.writeSettings("1\n1\n0\n");
    GameRun game(sandbox);
    const std::string window = game.waitForWindow();
    ASSERT_FALSE(window.empty()) << game.standardError();
    EXPECT_NE(Shell("xdotool getwindowgeometry " + window).find("Geometry: 1024x768"),
              std::string::npos);
    game.hold("Return");  // the playfield: the background at full strength
    std::this_thread::sleep_for(300ms);
    const Screenshot shot = TakeScreenshot(1024, 768);
    const Screenshot background
        = ReadImage(fs::path(TOLVANE_SOURCE_DIR) / "data/art/background.png");
    ASSERT_EQ(background.width, 640);
    int close = 0;
    int total = 0;
    for (int y = 40; y < 480; y += 3) {
        for (int x = 0; x < 640; x += 3) {
            close += Near(shot.at(x * 1024 / 640, y * 768 / 480), background.at(x, y), 24);
            ++total;
        }
    }
    EXPECT_GT(double(close) / total, 0.9);
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), "1\n1\n0\n");
}

}  // namespace
}  // namespace e2e
