// Drives the real game binary in a private X server: sandboxes with their
// own data folder, real key events through xdotool, screenshots by pixel.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

// Xvfb on a free display of the given size ("640x480"), optionally with a
// window manager (openbox), and DISPLAY pointed at it while it lives.
class XServer {
public:
    explicit XServer(const std::string& size = "640x480", bool windowManager = false);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::optional<std::string> previous_;
};

// The game's folders under its working directory, from dist/app.conf.
inline const fs::path kArtFolder = TOLVANE_ART_FOLDER;
inline const fs::path kConfigFolder = TOLVANE_CONFIG_FOLDER;

// An image of the repository's art folder.
inline fs::path SourceArt(const std::string& name)
{
    return fs::path(TOLVANE_SOURCE_DIR) / kArtFolder / name;
}

// A working folder for one run: the art folder copied from the repository
// (so a test may remove a file) and the settings folder, optionally with a
// settings file.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    fs::path root() const { return root_; }
    fs::path art() const { return root_ / kArtFolder; }
    fs::path configFolder() const { return root_ / kConfigFolder; }
    fs::path settingsPath() const { return configFolder() / "config.dat"; }
    void writeSettings(const std::string& content) const;
    // The settings file's bytes; what it is instead, when it is not a small
    // regular file; nullopt when there is none.
    std::optional<std::string> readSettings() const;

private:
    fs::path root_;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const;  // 0xRRGGBB
    double meanBrightness() const;
    // Pixels of the rectangle that are exactly this colour.
    int count(uint32_t colour, int x, int y, int w, int h) const;
    void savePng(const fs::path& path) const;
};

// Whether two 0xRRGGBB colours differ by at most `tolerance` in each channel.
bool Near(uint32_t a, uint32_t b, int tolerance);

// "GAME OVER" in white at (260, 210).
bool ShowsGameOver(const Screenshot& shot);

struct Area {
    int x, y, w, h;
};
// Below the score line; and the part of the title that the playfield lacks,
// its name and key list (elsewhere both show the same starfield).
inline constexpr Area kBelowScore = {0, 40, 640, 440};
inline constexpr Area kTitleText = {120, 70, 400, 340};

// Share of sampled pixels within `tolerance` per channel of the reference.
double Likeness(const Screenshot& shot, const Screenshot& reference, int tolerance = 6,
                Area area = kBelowScore);

// Pixels in the firing column of a ship at the start position that are much
// greener than the background there: the player's missiles are cyan-white.
int MissilePixels(const Screenshot& shot, const Screenshot& background);

// The x at which the bottom rows best match the ship's picture (it rests on
// the bottom edge); it may be faded in part.
int ShipX(const Screenshot& shot, const Screenshot& ship);

// The score line "Score: ... High Score: ..." with these numbers, exactly.
bool ShowsScoreLine(const Screenshot& shot, int score, int high);

// The high score in the sandbox's settings file, or -1.
int SavedHighScore(const Sandbox& sandbox);

// Screenshots until one shows "GAME OVER", for up to a minute; the last one.
Screenshot WaitForGameOver();

// Screenshots until one is like `reference` in `area` (Likeness over 0.9
// at `tolerance`), for up to `timeout`; whether one was.
bool WaitForPicture(const Screenshot& reference, int tolerance, Area area,
                    std::chrono::milliseconds timeout);

// The missiles in the firing column (MissilePixels) just before fire is
// held, by `hold(true)`, and after 800 ms of it (a dozen shots, one every
// fourth frame); `hold(false)` lets go.
struct Firing {
    int idle;
    int firing;
};
Firing MissilesWhileFiring(const Screenshot& background, const std::function<void(bool)>& hold);

// How many windows captioned "Tolvane" (or "Tolvane (paused)") are shown.
int CountGameWindows();

// A screenshot of the whole X screen, of the size the screen has.
Screenshot TakeScreenshot(int width = 640, int height = 480);

// An image file read to RGB through ImageMagick.
Screenshot ReadImage(const fs::path& path);

// Folder for screenshots kept from the run.
fs::path ShotsFolder();

class GameRun {
public:
    // Environment changes for the child: a value sets, nullopt unsets.
    using Env = std::map<std::string, std::optional<std::string>>;

    // The shipped binary; or, for games whose course a test waits on, the
    // test build with a fixed random seed.
    enum Binary { Shipped, Seeded };

    // `arguments` follow the program's name on its command line.
    explicit GameRun(const Sandbox& sandbox, const Env& env = {}, Binary binary = Shipped,
                     const std::vector<std::string>& arguments = {});
    ~GameRun();

    // Waits for the window captioned "Tolvane"; "" if none appears in time.
    std::string waitForWindow(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Waits for the window's caption to be `wanted`; the caption last read.
    std::string waitForCaption(const std::string& wanted,
                               std::chrono::milliseconds timeout = std::chrono::seconds(2));
    // Held across several frames: keydown, a pause, keyup.
    void hold(const std::string& key, double seconds = 0.1);
    void press(const std::string& key);    // keydown only
    void release(const std::string& key);  // keyup only
    void tap(const std::string& key);      // press and release at once
    void signal(int number);
    // Exit status, or -1 if still running after the timeout (then killed).
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    std::string standardError() const;
    // The run's peak resident memory in KB, once waitForExit has seen it end.
    long peakMemoryKb() const { return peakKb_; }
    pid_t pid() const { return pid_; }

private:
    void focus();
    pid_t pid_ = -1;
    long peakKb_ = 0;
    fs::path errPath_;
    std::string window_;
};

// Runs a shell command, returns its standard output.
std::string Shell(const std::string& command);

// The virtual pad's FIFO, written line by line.
class PadLine {
public:
    // A game that has ended closes its end: writes then fail, and must not
    // end the tests with SIGPIPE.
    explicit PadLine(const fs::path& path) : path_(path)
    {
        mkfifo(path.c_str(), 0600);
        ::signal(SIGPIPE, SIG_IGN);
    }
    ~PadLine()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // False if the game has not opened its end within a few seconds.
    bool connect()
    {
        for (int i = 0; i < 100 && fd_ < 0; ++i) {
            fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd_ < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return fd_ >= 0;
    }
    void button(int number, bool down)
    {
        send("button " + std::to_string(number) + (down ? " 1" : " 0"));
    }
    void axis(int number, int value)
    {
        send("axis " + std::to_string(number) + " " + std::to_string(value));
    }
    // Down across several frames, then up, as a person presses.
    void press(int number, double seconds = 0.12)
    {
        button(number, true);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        button(number, false);
    }

private:
    void send(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(write(fd_, text.data(), text.size()), ssize_t(text.size()));
    }
    fs::path path_;
    int fd_ = -1;
};

}  // namespace e2e
