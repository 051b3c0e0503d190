// Start-up, the settings file and the ways a run ends, on the real binary.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>
#include <vector>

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

// The game plays no sound: its audio start must not reach for a sound
// server, which writes under the home or runtime folder, nor leave a thread
// of its own running.
TEST(Startup, AFreshHomeWithoutARuntimeFolderGetsNoSoundServerFilesAndNoOutput)
{
    Sandbox sandbox;
    const fs::path home = sandbox.root() / "home";
    fs::create_directories(home);
    GameRun game(sandbox,
                 {{"HOME", home.string()},
                  {"XDG_RUNTIME_DIR", std::nullopt},
                  {"SDL_AUDIODRIVER", std::nullopt}});
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    std::vector<std::string> threads;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(game.pid()) + "/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        threads.push_back(name);
    }
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(threads, std::vector<std::string>{"tolvane"}) << "threads beside the game's own";
    std::string written;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        written += entry.path().string() + "\n";
    }
    EXPECT_EQ(written, "") << "written under the home folder";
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
        game.hold("Escape");
        EXPECT_EQ(game.waitForExit(), 0);
        EXPECT_EQ(sandbox.readSettings(), "1\n1\n0\n") << "F held " << seconds << " s";
    }
}

// The window's close comes through SDL's event queue, which drops new
// events, the close included, once it holds 128.
TEST(Startup, ClosingTheWindowAfterManyKeyPressesSavesAndExits)
{
    XServer desktop("640x480", true);
    Sandbox sandbox;
    sandbox.writeSettings("0\n1\n42\n");
    GameRun game(sandbox);
    const std::string window = game.waitForWindow();
    ASSERT_FALSE(window.empty()) << game.standardError();
    std::string keys;
    for (int i = 0; i < 150; ++i) {
        keys += " a";
    }
    Shell("xdotool key --delay 2" + keys);
    fs::remove(sandbox.settingsPath());
    Shell("xdotool windowactivate --sync " + window + " key alt+F4");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), "0\n1\n42\n");
}

// Blended over a black screen, the fading title is nowhere brighter than
// the title itself; over whatever a new screen happened to hold, it would be.
// Fresh memory is often zero, hence black, anyway: glibc's perturb setting
// fills it with 0xAA, so that a screen left uncleared shows up grey.
TEST(Startup, TheTitleFadesInFromBlack)
{
    const Screenshot title = ReadImage(fs::path(TOLVANE_SOURCE_DIR) / "data/art/title.png");
    ASSERT_EQ(title.width, 640);
    Sandbox sandbox;
    GameRun game(sandbox, {{"GLIBC_TUNABLES", "glibc.malloc.perturb=85"}});
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    const Screenshot early = TakeScreenshot();
    Screenshot later = early;
    for (int i = 0; i < 40 && later.meanBrightness() <= early.meanBrightness() + 5.0; ++i) {
        std::this_thread::sleep_for(100ms);
        later = TakeScreenshot();
    }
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
    const struct {
        const char* what;
        const char* removedArt;  // under data/art/, or nullptr
        bool noFonts;            // a fontconfig that knows no fonts at all
        GameRun::Env env;
        const char* messageStart;
        const char* messageEnd;
    } cases[] = {
        {"a missing image",
         "enemy.png",
         false,
         {},
         "\nCan't load the image data/art/enemy.png",
         ". Sorry, but you are finished here.\n"},
        // No display, and no driver asked for: SDL would run unseen.
        {"no display",
         nullptr,
         false,
         {{"DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
         "\nUnable to make the SDL window. Sorry, but you are finished here.\n",
         ""},
        {"no font",
         nullptr,
         true,
         {},
         "\nYou must have the Courier New font installed. If you can't get it, copy another "
         "truetype font and call it COURBD.TTF in the fonts directory.\n",
         ""},
    };
    for (const auto& c : cases) {
        Sandbox sandbox;
        sandbox.writeSettings(settings);
        if (c.removedArt != nullptr) {
            fs::remove(sandbox.root() / "data/art" / c.removedArt);
        }
        GameRun::Env env = c.env;
        if (c.noFonts) {
            std::ofstream(sandbox.root() / "fonts.conf") << "<fontconfig></fontconfig>\n";
            env["FONTCONFIG_FILE"] = (sandbox.root() / "fonts.conf").string();
        }
        GameRun game(sandbox, env);
        EXPECT_EQ(game.waitForExit(), 1) << c.what;
        const std::string err = game.standardError();
        EXPECT_EQ(err.rfind(c.messageStart, 0), 0u) << c.what << ": " << err;
        EXPECT_TRUE(err.ends_with(c.messageEnd)) << c.what << ": " << err;
        if (c.messageEnd[0] == '\0') {
            EXPECT_EQ(err, c.messageStart) << c.what;
        }
        EXPECT_EQ(sandbox.readSettings(), settings) << c.what;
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
    const Screenshot background
        = ReadImage(fs::path(TOLVANE_SOURCE_DIR) / "data/art/background.png");
    ASSERT_EQ(background.width, 640);
    // Share of the picture, below the score line, that is the background
    // scaled to the screen.
    const auto scaledBackground = [&](const Screenshot& shot) {
        int close = 0;
        int total = 0;
        for (int y = 40; y < 480; y += 3) {
            for (int x = 0; x < 640; x += 3) {
                close += Near(shot.at(x * 1024 / 640, y * 768 / 480), background.at(x, y), 24);
                ++total;
            }
        }
        return double(close) / total;
    };
    game.hold("Return");  // the playfield: the background at full strength
    double share = 0;
    for (int i = 0; i < 30 && share <= 0.9; ++i) {
        share = scaledBackground(TakeScreenshot(1024, 768));
    }
    EXPECT_GT(share, 0.9);
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), "1\n1\n0\n");
}

}  // namespace
}  // namespace e2e
