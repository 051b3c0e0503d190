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
    EXPECT_NE(Shell("xdotool getwindowgeometry " + window).find("Geometry: 640x480"), std::string::npos);
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), "0\n1\n0\n");
    EXPECT_EQ(game.standardError(), "");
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

TEST(Startup, TheTitleStartsFromBlack)
{
    Sandbox sandbox;
    GameRun game(sandbox);
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    const Screenshot early = TakeScreenshot();
    std::this_thread::sleep_for(2s);
    const Screenshot later = TakeScreenshot();
    EXPECT_LT(early.meanBrightness(), 2.0);
    EXPECT_EQ(early.at(600, 460), 0u);
    EXPECT_GT(later.meanBrightness(), early.meanBrightness() + 5.0);
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
}

struct Failure {
    const char* name;
    const char* message;
};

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
        EXPECT_EQ(game.standardError(), "\nUnable to make the SDL window. Sorry, but you are finished here.\n");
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

}  // namespace
}  // namespace e2e
