// Start-up, the settings file and the ways a run ends, on the real binary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <thread>

#include "crafted_images.h"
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

// Whatever stands at the settings file's name, the game starts, plays and
// ends: it reads only a small regular file, never waits on one, and at the
// end says what it did with anything else.
TEST(Startup, NoKindOrSizeOfSettingsFileHoldsTheGameUp)
{
    const std::string leftAlone = "\nCan't save the settings to data/config/config.dat: ";
    const struct {
        const char* what;
        std::function<void(const Sandbox&)> make;
        int status;
        std::string said;
        std::function<void(const Sandbox&)> check;
    } cases[] = {
        {"a FIFO",
         [](const Sandbox& s) { ASSERT_EQ(mkfifo(s.settingsPath().c_str(), 0600), 0); },
         1,
         leftAlone + "it is a FIFO, not a regular file, so it was left as it was.\n",
         [](const Sandbox& s) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(s.settingsPath()))); }},
        {"a link to a device",
         [](const Sandbox& s) { fs::create_symlink("/dev/zero", s.settingsPath()); },
         1,
         leftAlone
             + "it is a link to /dev/zero, which is a character device, not a regular file, so it "
               "was left as it was.\n",
         [](const Sandbox& s) { EXPECT_TRUE(fs::is_symlink(s.settingsPath())); }},
        {"a sparse file of 3 GB",
         [](const Sandbox& s) {
             s.writeSettings("0\n1\n31\n");
             fs::resize_file(s.settingsPath(), 3ull << 30);
         },
         0,
         "\nThe settings file data/config/config.dat did not read cleanly; its old contents are "
         "kept in data/config/config.dat.bak.\n",
         [](const Sandbox& s) {
             EXPECT_EQ(s.readSettings(), "1\n1\n0\n");
             std::error_code ec;
             EXPECT_EQ(fs::file_size(s.settingsPath().string() + ".bak", ec), 3ull << 30);
         }},
        {"a link to a file elsewhere",
         [](const Sandbox& s) {
             fs::create_directories(s.root() / "dotfiles");
             std::ofstream(s.root() / "dotfiles/tolvane.dat") << "0\n1\n31\n";
             fs::create_symlink("../../dotfiles/tolvane.dat", s.settingsPath());
         },
         0,
         "",
         [](const Sandbox& s) {
             EXPECT_TRUE(fs::is_symlink(s.settingsPath()));
             std::ifstream in(s.root() / "dotfiles/tolvane.dat");
             EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1\n1\n31\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        c.make(sandbox);
        GameRun game(sandbox);
        const bool opened = !game.waitForWindow().empty();
        EXPECT_TRUE(opened) << "held up before the window: " << game.standardError();
        if (!opened) {
            continue;
        }
        game.hold("f");
        game.hold("Escape");
        EXPECT_EQ(game.waitForExit(), c.status);
        EXPECT_EQ(game.standardError(), c.said);
        c.check(sandbox);
    }
}

// An image that is not a small regular PNG file ends the start with its
// reason, at once and in little memory: no decoder other than PNG's sees it,
// and a FIFO is never opened to wait on.
TEST(Startup, AnImageThatIsNotASmallRegularPngEndsTheStartWithItsReason)
{
    const auto bytes = [](std::string content) {
        return
            [content](const fs::path& path) { std::ofstream(path, std::ios::binary) << content; };
    };
    const std::string start = "\nCan't load the image data/art/enemy.png (";
    const std::string end = "). Sorry, but you are finished here.\n";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"a GIF claiming 16384 x 16384", bytes(CraftedGif(16384, 16384)), "not a PNG picture"},
        {"a JPEG claiming 16000 x 16000", bytes(CraftedJpeg(16000, 16000)), "not a PNG picture"},
        {"a PNG cut short",
         [](const fs::path& path) {
             std::ifstream in(path, std::ios::binary);
             const std::string whole(std::istreambuf_iterator<char>(in), {});
             in.close();
             std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() / 2);
         },
         "a PNG picture cut short or damaged"},
        {"a FIFO",
         [](const fs::path& path) {
             fs::remove(path);
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         "a FIFO, not a regular file"},
    };
    const long kPeakBoundKb = 100 * 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        sandbox.writeSettings("0\n1\n31\n");
        c.make(sandbox.root() / "data/art/enemy.png");
        GameRun game(sandbox);
        EXPECT_EQ(game.waitForExit(), 1);
        EXPECT_EQ(game.standardError(), start + c.reason + end);
        EXPECT_LT(game.peakMemoryKb(), kPeakBoundKb);
        EXPECT_EQ(sandbox.readSettings(), "0\n1\n31\n");
    }
}

}  // namespace
}  // namespace e2e
