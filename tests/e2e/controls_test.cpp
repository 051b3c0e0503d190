// The controls beside the main keys, on the real binary: the keypad through
// xdotool, and a whole game played by a gamepad alone (an SDL2 virtual
// controller preloaded into the game, tests/support/virtual_pad.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// SDL2's game-controller numbering, as the virtual pad takes it.
constexpr int kButtonA = 0;
constexpr int kButtonBack = 4;
constexpr int kButtonStart = 6;
constexpr int kRightShoulder = 10;
constexpr int kDpadRight = 14;
constexpr int kLeftStickX = 0;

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
                std::this_thread::sleep_for(50ms);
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

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        background = ReadImage(fs::path(TOLVANE_SOURCE_DIR) / "data/art/background.png");
        title = ReadImage(fs::path(TOLVANE_SOURCE_DIR) / "data/art/title.png");
        ship = ReadImage(fs::path(TOLVANE_SOURCE_DIR) / "data/art/you.png");
        ASSERT_EQ(background.width, 640);
        ASSERT_EQ(title.width, 640);
        ASSERT_GT(ship.width, 0);
    }

    // Waits for the playfield to replace the title.
    bool showsPlayfield(std::chrono::milliseconds timeout = 3s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        do {
            if (Likeness(TakeScreenshot(), background, 6, kTitleText) > 0.9) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    bool showsTitle(std::chrono::milliseconds timeout = 4s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        do {
            if (Likeness(TakeScreenshot(), title, 40, kTitleText) > 0.9) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    int shipX() { return ShipX(TakeScreenshot(), ship); }

    Sandbox sandbox;
    Screenshot background;
    Screenshot title;
    Screenshot ship;
};

TEST_F(Controls, TheKeypadPlaysAsTheMainRowDoes)
{
    GameRun game(sandbox, {}, GameRun::Seeded);
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    game.hold("KP_Enter");
    ASSERT_TRUE(showsPlayfield()) << "keypad Enter started no game";
    game.press("c");
    std::this_thread::sleep_for(3s);  // the sprites fade in
    const int idle = MissilePixels(TakeScreenshot(), background);
    game.press("KP_5");
    std::this_thread::sleep_for(800ms);  // a dozen shots, one every fourth frame
    const int firing = MissilePixels(TakeScreenshot(), background);
    game.release("KP_5");
    EXPECT_GT(firing, idle + 20) << "keypad 5 fires (" << idle << ", then " << firing << ")";

    const int x0 = shipX();
    game.hold("KP_4", 0.6);
    const int x1 = shipX();
    game.hold("KP_6", 1.2);
    const int x2 = shipX();
    game.release("c");
    EXPECT_NEAR(x0, 315, 2) << "the ship starts in the middle";
    EXPECT_LT(x1, x0 - 20) << "keypad 4 moves left";
    EXPECT_GT(x2, x1 + 40) << "keypad 6 moves right";
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
}

TEST_F(Controls, AWholeGameByPadAlone)
{
    PadLine pad(sandbox.root() / "pad");
    GameRun game(sandbox,
                 {{"LD_PRELOAD", TOLVANE_VIRTUAL_PAD},
                  {"VIRTUAL_PAD_FIFO", (sandbox.root() / "pad").string()},
                  {"SDL12COMPAT_USE_GAME_CONTROLLERS", std::nullopt}},
                 GameRun::Seeded);
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    ASSERT_TRUE(pad.connect()) << "the game has no virtual pad: " << game.standardError();

    pad.press(kButtonStart);
    ASSERT_TRUE(showsPlayfield()) << "Start started no game";

    // Untouchable (a shoulder) while the sprites fade in and the pad plays.
    pad.button(kRightShoulder, true);
    std::this_thread::sleep_for(3s);
    const int x0 = shipX();
    pad.axis(kLeftStickX, -32768);
    std::this_thread::sleep_for(600ms);
    pad.axis(kLeftStickX, 0);
    std::this_thread::sleep_for(100ms);  // the frames after the stick's return presented
    const int x1 = shipX();
    pad.axis(kLeftStickX, 9000);  // within the dead zone: the ship stays
    std::this_thread::sleep_for(300ms);
    const int resting = shipX();
    pad.axis(kLeftStickX, 0);
    pad.button(kDpadRight, true);
    std::this_thread::sleep_for(1200ms);
    pad.button(kDpadRight, false);
    const int x2 = shipX();
    EXPECT_NEAR(x0, 315, 2) << "the ship starts in the middle";
    EXPECT_LT(x1, x0 - 20) << "the stick moves left";
    EXPECT_NEAR(resting, x1, 2) << "a stick within its dead zone moves nothing";
    EXPECT_GT(x2, x1 + 40) << "the d-pad moves right";

    // Fire while sweeping under the enemies, for points.
    pad.button(kButtonA, true);
    for (int sweep = 0; sweep < 4; ++sweep) {
        pad.axis(kLeftStickX, sweep % 2 == 0 ? -32768 : 32767);
        std::this_thread::sleep_for(2500ms);
    }
    pad.axis(kLeftStickX, 0);
    pad.button(kButtonA, false);

    pad.press(kButtonStart);
    std::this_thread::sleep_for(200ms);  // the last frame before the pause presented
    const Screenshot paused = TakeScreenshot();
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(TakeScreenshot().rgb == paused.rgb) << "Start did not pause";
    pad.press(kButtonStart);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(TakeScreenshot().rgb == paused.rgb) << "Start again did not resume";

    pad.button(kRightShoulder, false);
    ASSERT_TRUE(ShowsGameOver(WaitForGameOver())) << "no GAME OVER within a minute";
    pad.press(kButtonStart);
    ASSERT_TRUE(showsTitle()) << "Start did not leave the game-over screen";
    std::this_thread::sleep_for(1500ms);  // the title's score line at full strength
    const Screenshot onTitle = TakeScreenshot();

    pad.button(kButtonBack, true);  // the run ends while it is down
    EXPECT_EQ(game.waitForExit(), 0) << "Back did not end the run";
    const int high = SavedHighScore(sandbox);
    EXPECT_GT(high, 0) << "no points were scored by the pad";
    EXPECT_TRUE(ShowsScoreLine(onTitle, high, high))
        << "the settings file's best score " << high << " is not the game's on the title";
}

}  // namespace
}  // namespace e2e
