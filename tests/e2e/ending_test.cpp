// Every way a run can end keeps the best score and the settings: keys, the
// window's close, signals, the display going away or never answering, and
// other runs saving into the same folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "harness.h"
#include "settings_text.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

enum class Ending { Escape, WindowClose, Signal, DisplayGone };

struct EndingCase {
    Ending ending;
    const char* name;
    int signal;  // for Ending::Signal
    int status;
    bool saved;  // else the file keeps what it held
};

// F is pressed first, so the file shows whether this run's settings reached
// it; the best score it held must survive as well. Every signal that would
// end the process by default and comes from outside it ends the run as
// SIGTERM does, but for SIGALRM, kept for the start-up bound and SDL's
// shutdown; SIGPIPE is ignored, and Esc ends that run.
TEST(Endings, EachWayOfEndingSavesTheSettings)
{
    const EndingCase cases[] = {
        {Ending::Escape, "Escape", 0, 0, true},
        {Ending::WindowClose, "the window's close", 0, 0, true},
        {Ending::Signal, "SIGTERM", SIGTERM, 0, true},
        {Ending::Signal, "SIGINT", SIGINT, 0, true},
        {Ending::Signal, "SIGHUP", SIGHUP, 0, true},
        {Ending::Signal, "SIGQUIT", SIGQUIT, 0, true},
        {Ending::Signal, "SIGUSR1", SIGUSR1, 0, true},
        {Ending::Signal, "SIGUSR2", SIGUSR2, 0, true},
        {Ending::Signal, "SIGXCPU", SIGXCPU, 0, true},
        {Ending::Signal, "SIGPROF", SIGPROF, 0, true},
        {Ending::Signal, "SIGRTMIN", SIGRTMIN, 0, true},
        {Ending::Signal, "SIGRTMAX", SIGRTMAX, 0, true},
        {Ending::Signal, "SIGPIPE, then Escape", SIGPIPE, 0, true},
        {Ending::Signal, "SIGALRM", SIGALRM, 128 + SIGALRM, false},
        {Ending::DisplayGone, "the X server ending", 0, 1, true},
    };
    for (const EndingCase& c : cases) {
        std::optional<XServer> display;
        display.emplace("640x480", c.ending == Ending::WindowClose);
        Sandbox sandbox;
        sandbox.writeSettings(SettingsText(false, true, 31));
        GameRun game(sandbox);
        const std::string window = game.waitForWindow();
        ASSERT_FALSE(window.empty()) << c.name << ": " << game.standardError();
        game.hold("f");
        switch (c.ending) {
        case Ending::Escape:
            game.hold("Escape");
            break;
        case Ending::WindowClose:
            Shell("xdotool windowactivate --sync " + window + " key alt+F4");
            break;
        case Ending::Signal:
            game.signal(c.signal);
            if (c.signal == SIGPIPE) {
                game.hold("Escape");
            }
            break;
        case Ending::DisplayGone:
            display.reset();
            break;
        }
        EXPECT_EQ(game.waitForExit(5s), c.status) << c.name << ": " << game.standardError();
        EXPECT_EQ(sandbox.readSettings(), SettingsText(c.saved, true, 31)) << c.name;
        if (c.ending == Ending::DisplayGone) {
            EXPECT_NE(game.standardError().find("\nThe display went away; the settings were saved "
                                                "to data/config/config.dat.\n"),
                      std::string::npos)
                << game.standardError();
        }
    }
}

// A display socket that takes the connection and never answers, as a hung
// X server does.
class SilentDisplay {
public:
    SilentDisplay()
    {
        mkdir("/tmp/.X11-unix", 01777);
        for (int number = 200; number < 300 && socket_ < 0; ++number) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            if (access(path.c_str(), F_OK) == 0) {
                continue;
            }
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                && listen(fd, 8) == 0) {
                socket_ = fd;
                path_ = path;
                name_ = ":" + std::to_string(number);
            } else {
                close(fd);
            }
        }
    }
    ~SilentDisplay()
    {
        if (socket_ >= 0) {
            close(socket_);
            unlink(path_.c_str());
        }
    }
    const std::string& name() const { return name_; }

private:
    int socket_ = -1;
    std::string path_;
    std::string name_;
};

TEST(Endings, ADisplayThatNeverAnswersEndsStartUpWithinItsBound)
{
    SilentDisplay silent;
    ASSERT_FALSE(silent.name().empty());
    const std::string settings = SettingsText(true, false, 12);
    {
        Sandbox sandbox;
        sandbox.writeSettings(settings);
        GameRun game(sandbox, {{"DISPLAY", silent.name()}});
        EXPECT_EQ(game.waitForExit(20s), 1) << "still waiting for the display";
        EXPECT_EQ(game.standardError(),
                  "\nUnable to make the SDL window. Sorry, but you are finished here.\n");
        EXPECT_EQ(sandbox.readSettings(), settings);
    }
}

// Before play begins there is nothing to save: every ending signal ends the
// run at once, with the signal's own status, wherever the start is held up:
// on a display that never answers, or, the window open, on a fontconfig
// file that is a FIFO.
TEST(Endings, EveryEndingSignalBeforePlayEndsTheRunAtOnce)
{
    SilentDisplay silent;
    ASSERT_FALSE(silent.name().empty());
    const std::string settings = SettingsText(true, false, 12);
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};
    for (bool windowOpen : {false, true}) {
        for (int number : signals) {
            SCOPED_TRACE(std::string(windowOpen ? "window open, " : "no answer, ")
                         + strsignal(number));
            Sandbox sandbox;
            sandbox.writeSettings(settings);
            const fs::path fifo = sandbox.root() / "fonts.conf";
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            GameRun game(sandbox,
                         windowOpen ? GameRun::Env{{"FONTCONFIG_FILE", fifo.string()}}
                                    : GameRun::Env{{"DISPLAY", silent.name()}});
            if (windowOpen) {
                ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
            }
            EXPECT_EQ(game.waitForExit(1s), -1) << "the start was not held up, yet it ended";
            game.signal(number);
            EXPECT_EQ(game.waitForExit(2s), 128 + number);
            EXPECT_EQ(sandbox.readSettings(), settings);
        }
    }
}

// One run started with an older best score, another that has a better one
// saved: whichever ends last, the better score stays.
TEST(Endings, TwoRunsInOneFolderKeepTheBetterBestScore)
{
    for (bool olderEndsLast : {true, false}) {
        Sandbox sandbox;
        sandbox.writeSettings(SettingsText(false, true, 5));
        GameRun older(sandbox);
        ASSERT_FALSE(older.waitForWindow().empty()) << older.standardError();
        sandbox.writeSettings(SettingsText(false, true, 39));
        GameRun newer(sandbox);
        for (int i = 0; i < 60 && CountGameWindows() < 2; ++i) {
            std::this_thread::sleep_for(250ms);
        }
        ASSERT_EQ(CountGameWindows(), 2) << newer.standardError();
        GameRun& first = olderEndsLast ? newer : older;
        GameRun& last = olderEndsLast ? older : newer;
        first.signal(SIGTERM);
        EXPECT_EQ(first.waitForExit(), 0) << first.standardError();
        last.signal(SIGTERM);
        EXPECT_EQ(last.waitForExit(), 0) << last.standardError();
        EXPECT_EQ(sandbox.readSettings(), SettingsText(false, true, 39))
            << (olderEndsLast ? "older run ended last" : "newer run ended last");
    }
}

TEST(Endings, PairsOfRunsEndingTogetherAllSave)
{
    for (int pair = 1; pair <= 12; ++pair) {
        Sandbox sandbox;
        const std::string settings = SettingsText(false, true, pair);
        sandbox.writeSettings(settings);
        GameRun one(sandbox);
        GameRun other(sandbox);
        for (int i = 0; i < 60 && CountGameWindows() < 2; ++i) {
            std::this_thread::sleep_for(250ms);
        }
        ASSERT_EQ(CountGameWindows(), 2) << one.standardError() << other.standardError();
        // Windows counted twice a moment apart, as waitForWindow does: SDL
        // may replace a first window right after showing it.
        std::this_thread::sleep_for(250ms);
        one.signal(SIGTERM);
        other.signal(SIGTERM);
        EXPECT_EQ(one.waitForExit(), 0) << "pair " << pair << ": " << one.standardError();
        EXPECT_EQ(other.waitForExit(), 0) << "pair " << pair << ": " << other.standardError();
        EXPECT_EQ(sandbox.readSettings(), settings) << "pair " << pair;
    }
}

// Another program holds the settings folder's lock as the game ends: the
// game says that it waits, goes on waiting through a second and a third
// SIGTERM without writing, and once the lock is let go saves the better of
// the two best scores.
TEST(Endings, ASaveWaitsForAHeldLockThroughMoreSignalsThenKeepsTheBetterScore)
{
    const struct {
        std::string holderWrites;
        std::string after;
    } cases[] = {
        {SettingsText(false, true, 50), SettingsText(true, true, 50)},
        {SettingsText(false, true, 7), SettingsText(true, true, 31)},
    };
    const std::string waiting = "\nAnother program holds the lock on the folder of "
        + (kConfigFolder / "config.dat").string()
        + "; waiting up to 10 seconds for it to save the settings.\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holderWrites);
        Sandbox sandbox;
        sandbox.writeSettings(SettingsText(false, true, 31));
        GameRun game(sandbox);
        ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
        game.hold("f");
        const fs::path folder = sandbox.configFolder();
        const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        game.signal(SIGTERM);
        for (int i = 0; i < 100 && game.standardError() != waiting; ++i) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(game.standardError(), waiting);
        for (int i = 0; i < 2; ++i) {
            game.signal(SIGTERM);
            std::this_thread::sleep_for(200ms);
        }
        EXPECT_EQ(game.waitForExit(300ms), -1) << "ended while the lock was held";
        EXPECT_EQ(sandbox.readSettings(), SettingsText(false, true, 31))
            << "written while the lock was held";
        sandbox.writeSettings(c.holderWrites);
        close(held);
        EXPECT_EQ(game.waitForExit(), 0) << game.standardError();
        EXPECT_EQ(sandbox.readSettings(), c.after);
        EXPECT_EQ(game.standardError(), waiting);
    }
}

}  // namespace
}  // namespace e2e
