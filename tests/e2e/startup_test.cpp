// Start-up, the settings file and the ways a run ends, on the real binary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "crafted_images.h"
#include "game/font.h"
#include "platform/font_lookup.h"
#include "harness.h"
#include "settings_text.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(Startup, OpensA640By480WindowAndSavesDefaultsOnEscape)
{
    Sandbox sandbox;
    fs::remove_all(sandbox.configFolder());  // made at exit if missing
    GameRun game(sandbox);
    const std::string window = game.waitForWindow();
    ASSERT_FALSE(window.empty()) << game.standardError();
    EXPECT_NE(Shell("xdotool getwindowgeometry " + window).find("Geometry: 640x480"),
              std::string::npos);
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), SettingsText(false, true, 0));
    EXPECT_EQ(game.standardError(), "");
}

TEST(Startup, PlaysWhereSoundCannotStart)
{
    Sandbox sandbox;
    GameRun game(sandbox, {{"SDL_AUDIODRIVER", "no-such-driver"}});
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), SettingsText(false, true, 0));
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
        std::string before;
        std::string after;
    } cases[] = {
        {"1\n1\n250", SettingsText(true, true, 250)},  // full screen, no final line end
        {"2\n0\n99\n", SettingsText(false, true, 0)},  // a bad first line keeps every default
        {SettingsText(false, false, -7), SettingsText(false, false, -7)},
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
        EXPECT_EQ(sandbox.readSettings(), SettingsText(true, true, 0))
            << "F held " << seconds << " s";
    }
}

// The window's close comes through SDL's event queue, which drops new
// events, the close included, once it holds 128.
TEST(Startup, ClosingTheWindowAfterManyKeyPressesSavesAndExits)
{
    XServer desktop("640x480", true);
    Sandbox sandbox;
    sandbox.writeSettings(SettingsText(false, true, 42));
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
    EXPECT_EQ(sandbox.readSettings(), SettingsText(false, true, 42));
}

// Blended over a black screen, the fading title is nowhere brighter than
// the title itself; over whatever a new screen happened to hold, it would be.
// Fresh memory is often zero, hence black, anyway: glibc's perturb setting
// fills it with 0xAA, so that a screen left uncleared shows up grey.
TEST(Startup, TheTitleFadesInFromBlack)
{
    const Screenshot title = ReadImage(SourceArt("title.png"));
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
            fs::remove(sandbox.art() / c.removedArt);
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
    fs::remove_all(sandbox.configFolder());
    std::ofstream(sandbox.configFolder()) << "in the way";
    GameRun game(sandbox);
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 1);
    const std::string err = game.standardError();
    EXPECT_EQ(err,
              "\nCan't save the settings to data/config/config.dat: data/config is a file, not a "
              "folder.\n");
}

// The window's place and size on the screen, from xdotool.
struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
};

Geometry windowGeometry(const std::string& window)
{
    Geometry g;
    const std::string out = Shell("xdotool getwindowgeometry " + window);
    const size_t position = out.find("Position: ");
    const size_t size = out.find("Geometry: ");
    if (position == std::string::npos || size == std::string::npos
        || std::sscanf(out.c_str() + position, "Position: %d,%d", &g.x, &g.y) != 2
        || std::sscanf(out.c_str() + size, "Geometry: %dx%d", &g.width, &g.height) != 2) {
        return Geometry{};
    }
    return g;
}

// Share of the picture below the score line, in the screen's rectangle at
// (left, top) of width x height, that is the background image scaled to that
// rectangle: each of its pixels, looked up where the scaling puts it, within
// `tolerance` per channel of the background's pixel there.
double scaledBackgroundShare(const Screenshot& shot, const Screenshot& background, int left,
                             int top, int width, int height, int tolerance)
{
    int close = 0;
    int total = 0;
    for (int y = 40; y < 480; y += 3) {
        for (int x = 0; x < 640; x += 3) {
            const int sx = left + (2 * x + 1) * width / 1280;  // the middle of its block
            const int sy = top + (2 * y + 1) * height / 960;
            close += Near(shot.at(sx, sy), background.at(x, y), tolerance);
            ++total;
        }
    }
    return double(close) / total;
}

// Rows and columns of the rectangle that repeat the one before: scaled
// with nearest-neighbour sampling, the picture's 480 rows and 640 columns
// each become whole runs of identical screen rows and columns; a smoothing
// filter mixes neighbours, so that hardly any repeat.
struct Repeats {
    int rows = 0, columns = 0;
};

Repeats repeatedLines(const Screenshot& shot, int left, int top, int width, int height)
{
    Repeats repeats;
    for (int y = top + 1; y < top + height; ++y) {
        bool same = true;
        for (int x = left; x < left + width && same; ++x) {
            same = shot.at(x, y) == shot.at(x, y - 1);
        }
        repeats.rows += same;
    }
    for (int x = left + 1; x < left + width; ++x) {
        bool same = true;
        for (int y = top; y < top + height && same; ++y) {
            same = shot.at(x, y) == shot.at(x - 1, y);
        }
        repeats.columns += same;
    }
    return repeats;
}

// The playfield's first frames: the background at full strength, the
// sprites still faint.
Screenshot waitForScaledBackground(const Screenshot& background, int screenWidth, int screenHeight,
                                   int left, int top, int width, int height)
{
    Screenshot shot = TakeScreenshot(screenWidth, screenHeight);
    for (int i = 0;
         i < 30 && scaledBackgroundShare(shot, background, left, top, width, height, 24) <= 0.9;
         ++i) {
        std::this_thread::sleep_for(100ms);
        shot = TakeScreenshot(screenWidth, screenHeight);
    }
    return shot;
}

// The window opens at the largest whole multiple of 640 x 480 that fits the
// screen with room to spare, every game pixel a square block of one colour.
TEST(Startup, TheWindowIsAWholeMultipleOfThePictureWithSharpPixels)
{
    const Screenshot background = ReadImage(SourceArt("background.png"));
    ASSERT_EQ(background.width, 640);
    const struct {
        int screenWidth, screenHeight;
        int scale;
    } cases[] = {{2560, 1600, 2}, {1024, 768, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
        XServer desktop(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
        Sandbox sandbox;
        GameRun game(sandbox);
        const std::string window = game.waitForWindow();
        ASSERT_FALSE(window.empty()) << game.standardError();
        const Geometry g = windowGeometry(window);
        EXPECT_EQ(g.width, 640 * c.scale);
        EXPECT_EQ(g.height, 480 * c.scale);
        ASSERT_GE(g.x, 0);
        ASSERT_GE(g.y, 0);
        ASSERT_LE(g.x + g.width, c.screenWidth);
        ASSERT_LE(g.y + g.height, c.screenHeight);
        game.hold("Return");
        const Screenshot shot = waitForScaledBackground(
            background, c.screenWidth, c.screenHeight, g.x, g.y, g.width, g.height);
        EXPECT_GT(scaledBackgroundShare(shot, background, g.x, g.y, g.width, g.height, 6), 0.9);
        int blocksOfTwoColours = 0;
        for (int y = g.y; y + c.scale <= g.y + g.height; y += c.scale) {
            for (int x = g.x; x + c.scale <= g.x + g.width; x += c.scale) {
                const uint32_t colour = shot.at(x, y);
                bool one = true;
                for (int i = 0; i < c.scale * c.scale && one; ++i) {
                    one = shot.at(x + i % c.scale, y + i / c.scale) == colour;
                }
                blocksOfTwoColours += !one;
            }
        }
        EXPECT_EQ(blocksOfTwoColours, 0);
        game.hold("Escape");
        EXPECT_EQ(game.waitForExit(), 0);
    }
}

// Full screen on a wide display under a window manager: the window covers
// the screen, and the whole 640 x 480 picture is shown as large as it fits
// with its shape kept, black bars beside it, and its pixels sharp.
TEST(Startup, FullScreenShowsTheWholePictureScaledSharpAndInShape)
{
    constexpr int kWidth = 1280, kHeight = 720;
    constexpr int kPictureWidth = 960, kLeft = (kWidth - kPictureWidth) / 2;
    XServer desktop(std::to_string(kWidth) + "x" + std::to_string(kHeight), true);
    Sandbox sandbox;
    sandbox.writeSettings(SettingsText(true, true, 0));
    GameRun game(sandbox);
    const std::string window = game.waitForWindow();
    ASSERT_FALSE(window.empty()) << game.standardError();
    const Geometry g = windowGeometry(window);
    EXPECT_EQ(g.width, kWidth);
    EXPECT_EQ(g.height, kHeight);
    const Screenshot background = ReadImage(SourceArt("background.png"));
    ASSERT_EQ(background.width, 640);
    game.hold("Return");  // the playfield: the background at full strength
    const Screenshot shot
        = waitForScaledBackground(background, kWidth, kHeight, kLeft, 0, kPictureWidth, kHeight);
    EXPECT_GT(scaledBackgroundShare(shot, background, kLeft, 0, kPictureWidth, kHeight, 6), 0.9);
    EXPECT_EQ(shot.count(0x000000, 0, 0, kLeft, kHeight), kLeft * kHeight) << "left bar";
    EXPECT_EQ(shot.count(0x000000, kLeft + kPictureWidth, 0, kLeft, kHeight), kLeft * kHeight)
        << "right bar";
    const Repeats repeats = repeatedLines(shot, kLeft, 0, kPictureWidth, kHeight);
    EXPECT_EQ(repeats.rows, kHeight - 480);
    EXPECT_EQ(repeats.columns, kPictureWidth - 640);
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(sandbox.readSettings(), SettingsText(true, true, 0));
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
             s.writeSettings(SettingsText(false, true, 31));
             fs::resize_file(s.settingsPath(), 3ull << 30);
         },
         0,
         "\nThe settings file data/config/config.dat did not read cleanly; its old contents are "
         "kept in data/config/config.dat.bak.\n",
         [](const Sandbox& s) {
             EXPECT_EQ(s.readSettings(), SettingsText(true, true, 0));
             std::error_code ec;
             EXPECT_EQ(fs::file_size(s.settingsPath().string() + ".bak", ec), 3ull << 30);
         }},
        {"a link to a file elsewhere",
         [](const Sandbox& s) {
             fs::create_directories(s.root() / "dotfiles");
             std::ofstream(s.root() / "dotfiles/tolvane.dat") << SettingsText(false, true, 31);
             fs::create_symlink("../../dotfiles/tolvane.dat", s.settingsPath());
         },
         0,
         "",
         [](const Sandbox& s) {
             EXPECT_TRUE(fs::is_symlink(s.settingsPath()));
             std::ifstream in(s.root() / "dotfiles/tolvane.dat");
             EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                       SettingsText(true, true, 31));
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

// A run as root (sudo) in a player's folder where the player planted links
// at data/config or at data to folders of root's: the game plays, then
// leaves root's folders as they were and says why; a link of the player's
// to a folder of their own is saved through.
TEST(Startup, ARunAsRootSavesThroughThePlayersLinksToTheirOwnFoldersOnly)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the game in another user's folder";
    }
    const uid_t player = 12345;
    const std::string refused = "\nCan't save the settings to data/config/config.dat: ";
    const struct {
        const char* what;
        const char* link;    // the player's, under the player's folder
        const char* target;  // what it leads to, under the player's folder
        int status;
        std::string said;
        const char* written;  // where the settings go, or nullptr
    } cases[] = {
        {"data/config to a folder of root's",
         "data/config",
         "victim",
         1,
         refused + "data/config is a link to ",
         nullptr},
        {"data to a folder of root's",
         "data",
         "victim",
         1,
         refused + "data is a link to ",
         nullptr},
        {"data/config to a folder of the player's", "data/config", "own", 0, "", "own/config.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        const fs::path home = sandbox.root();
        const fs::path victim = home / "victim";
        fs::create_directories(victim / "config");
        fs::copy(home / "data/art", victim / "art", fs::copy_options::recursive);
        fs::permissions(victim, fs::perms::owner_all);
        for (const fs::path& file : {victim / "config.dat", victim / "config/config.dat"}) {
            std::ofstream(file) << "SECRET\n";
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        }
        fs::create_directories(home / "own");
        fs::remove_all(home / c.link);
        fs::create_symlink(home / c.target, home / c.link);
        for (const fs::path& mine : {home, home / "data", home / c.link, home / "own"}) {
            ASSERT_EQ(lchown(mine.c_str(), player, player), 0) << mine;
        }
        GameRun game(sandbox);
        ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
        game.hold("Escape");
        EXPECT_EQ(game.waitForExit(), c.status);
        const std::string err = game.standardError();
        EXPECT_EQ(err.rfind(c.said, 0), 0u) << err;
        if (c.status != 0) {
            EXPECT_TRUE(err.ends_with("/victim, which belongs to another user, so it was left as "
                                      "it was.\n"))
                << err;
        }
        std::vector<std::string> inVictim;
        for (const auto& entry : fs::recursive_directory_iterator(victim)) {
            if (entry.path().filename() != "art"
                && entry.path().parent_path().filename() != "art") {
                inVictim.push_back(fs::relative(entry.path(), victim).string());
            }
        }
        std::sort(inVictim.begin(), inVictim.end());
        EXPECT_EQ(inVictim,
                  (std::vector<std::string>{"config", "config.dat", "config/config.dat"}));
        for (const fs::path& file : {victim / "config.dat", victim / "config/config.dat"}) {
            std::ifstream in(file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "SECRET\n") << file;
        }
        if (c.written != nullptr) {
            std::ifstream saved(home / c.written);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}),
                      SettingsText(false, true, 0));
        }
    }
}

// Whatever stands at the font's own path, the start goes on with the face
// fontconfig matches: only a regular file of a font's size is opened, and
// a FIFO there is never opened to wait on.
TEST(Startup, AFontPathThatIsNotASmallRegularFileFallsBackToFontconfig)
{
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a FIFO", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& path) { fs::create_directory(path); }},
        {"a link to a device", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
        {"a sparse file of 3 GB",
         [](const fs::path& path) {
             std::ofstream{path};
             fs::resize_file(path, 3ull << 30);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        const fs::path fonts = sandbox.root() / "c:/windows/fonts";
        fs::create_directories(fonts);
        c.make(fonts / "COURBD.TTF");
        GameRun game(sandbox);
        ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
        game.hold("Escape");
        EXPECT_EQ(game.waitForExit(5s), 0) << "held up by the font";
        EXPECT_EQ(game.standardError(), "");
        EXPECT_EQ(sandbox.readSettings(), SettingsText(false, true, 0));
    }
}

// A font at the font's path, swapped for a FIFO right after the game looks
// at it (the preloaded font_swap does so on every run): the file the game
// opened is the one it checks, so the FIFO is never waited on, and the
// start goes on with the face fontconfig matches.
TEST(Startup, AFontSwappedForAFifoAfterItsLookIsNeverWaitedOn)
{
    Sandbox sandbox;
    const fs::path fonts = sandbox.root() / "c:/windows/fonts";
    fs::create_directories(fonts);
    fs::copy_file(FindFontFile(kFontFallbackPattern), fonts / "COURBD.TTF");
    ASSERT_EQ(mkfifo((fonts / "swapped-in").c_str(), 0600), 0);
    GameRun game(sandbox,
                 GameRun::Env{{"LD_PRELOAD", TOLVANE_FONT_SWAP},
                              {"FONT_SWAP_PATH", kFontPath},
                              {"FONT_SWAP_WITH", (fonts / "swapped-in").string()}});
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(5s), 0) << "held up by the FIFO";
    EXPECT_TRUE(fs::is_fifo(fonts / "COURBD.TTF")) << "the FIFO was not swapped in";
    EXPECT_EQ(game.standardError(), "");
    EXPECT_EQ(sandbox.readSettings(), SettingsText(false, true, 0));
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
        {"a PNG cut short", CutInHalf, "a PNG picture cut short or damaged"},
        {"a PNG with its first byte changed", ChangeFirstByte, "not a PNG picture"},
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
        sandbox.writeSettings(SettingsText(false, true, 31));
        c.make(sandbox.art() / "enemy.png");
        GameRun game(sandbox);
        EXPECT_EQ(game.waitForExit(), 1);
        EXPECT_EQ(game.standardError(), start + c.reason + end);
        EXPECT_LT(game.peakMemoryKb(), kPeakBoundKb);
        EXPECT_EQ(sandbox.readSettings(), SettingsText(false, true, 31));
    }
}

}  // namespace
}  // namespace e2e
