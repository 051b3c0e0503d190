// The controls beside the main keys, on the real binary: the keypad through
// xdotool, and a whole game played by a gamepad alone (an SDL2 virtual
// controller preloaded into the game, tests/support/virtual_pad.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The left stick's x in SDL2's game-controller numbering.
constexpr int kLeftStickX = 0;

// What a control of the pad gives, as a player sees it.
enum class Gives { StartAndPause, Fire, Left, Right, Practice, FullScreen, Quit, Nothing };

struct PadCase {
    const char* name;
    int button;  // SDL2's numbering
    Gives gives;
};

// Every control of the pad, in SDL2's game-controller numbering as the
// virtual pad takes it: SDL2's own, written here apart from the game's
// table (src/platform/pad_buttons.h) so that a wrong number there shows.
const PadCase kPadCases[] = {
    {"A", 0, Gives::Fire},
    {"B", 1, Gives::Nothing},
    {"X", 2, Gives::Nothing},
    {"Y", 3, Gives::FullScreen},
    {"Back", 4, Gives::Quit},
    {"Start", 6, Gives::StartAndPause},
    {"left shoulder", 9, Gives::Practice},
    {"right shoulder", 10, Gives::Practice},
    {"d-pad up", 11, Gives::Nothing},
    {"d-pad down", 12, Gives::Nothing},
    {"d-pad left", 13, Gives::Left},
    {"d-pad right", 14, Gives::Right},
};

int buttonOf(const std::string& name)
{
    for (const PadCase& c : kPadCases) {
        if (c.name == name) {
            return c.button;
        }
    }
    ADD_FAILURE() << "no pad control " << name;
    return -1;
}

std::vector<const PadCase*> casesGiving(std::initializer_list<Gives> gives)
{
    std::vector<const PadCase*> found;
    for (const PadCase& c : kPadCases) {
        if (std::find(gives.begin(), gives.end(), c.gives) != gives.end()) {
            found.push_back(&c);
        }
    }
    return found;
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        background = ReadImage(SourceArt("background.png"));
        title = ReadImage(SourceArt("title.png"));
        ship = ReadImage(SourceArt("you.png"));
        ASSERT_EQ(background.width, 640);
        ASSERT_EQ(title.width, 640);
        ASSERT_GT(ship.width, 0);
    }

    // Waits for the playfield to replace the title, or the title to come.
    bool showsPlayfield() { return WaitForPicture(background, 6, kTitleText, 3s); }
    bool showsTitle() { return WaitForPicture(title, 40, kTitleText, 4s); }

    int shipX() { return ShipX(TakeScreenshot(), ship); }

    // A game with the virtual pad on the FIFO `fifo`, its line connected.
    void startWithPad(const fs::path& fifo, PadLine& pad, std::optional<GameRun>& game)
    {
        game.emplace(sandbox,
                     GameRun::Env{{"LD_PRELOAD", TOLVANE_VIRTUAL_PAD},
                                  {"VIRTUAL_PAD_FIFO", fifo.string()},
                                  {"SDL12COMPAT_USE_GAME_CONTROLLERS", std::nullopt}},
                     GameRun::Seeded);
        ASSERT_FALSE(game->waitForWindow().empty()) << game->standardError();
        ASSERT_TRUE(pad.connect()) << "the game has no virtual pad: " << game->standardError();
    }

    // One press of a control in play, held `seconds`, and what it did: the
    // ship's move and the missiles seen while it was held.
    struct Seen {
        int moved;
        int missiles;
    };
    Seen pressInPlay(PadLine& pad, int button, double seconds = 0.6)
    {
        const int x0 = shipX();
        pad.button(button, true);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const Screenshot held = TakeScreenshot();
        pad.button(button, false);
        std::this_thread::sleep_for(100ms);  // the frames after the release presented
        return {shipX() - x0, MissilePixels(held, background)};
    }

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
    const Firing seen = MissilesWhileFiring(
        background, [&](bool down) { down ? game.press("KP_5") : game.release("KP_5"); });
    EXPECT_GT(seen.firing, seen.idle + 20)
        << "keypad 5 fires (" << seen.idle << ", then " << seen.firing << ")";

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

// Each control of the pad through the whole path, the virtual pad's SDL2
// controller to what the player sees: a game started and paused by Start,
// played under each shoulder in turn (a game without practice ends long
// before), each face button and d-pad direction pressed once, and ended by
// Back with Y's full-screen choice saved.
TEST_F(Controls, EveryControlOfThePadGivesItsAction)
{
    const auto starts = casesGiving({Gives::StartAndPause});
    const auto practice = casesGiving({Gives::Practice});
    const auto quits = casesGiving({Gives::Quit});
    const auto inPlay
        = casesGiving({Gives::Fire, Gives::Left, Gives::Right, Gives::FullScreen, Gives::Nothing});
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(quits.size(), 1u);
    ASSERT_FALSE(practice.empty());

    // Each shoulder but the first, alone from the start for as long as the
    // first is held in the game below, in a short game of its own.
    for (size_t i = 1; i < practice.size(); ++i) {
        SCOPED_TRACE(practice[i]->name);
        const fs::path fifo = sandbox.root() / ("pad" + std::to_string(i));
        PadLine pad(fifo);
        std::optional<GameRun> game;
        startWithPad(fifo, pad, game);
        pad.button(practice[i]->button, true);
        pad.press(starts[0]->button);
        ASSERT_TRUE(showsPlayfield()) << "Start started no game";
        std::this_thread::sleep_for(9s);
        EXPECT_FALSE(ShowsGameOver(TakeScreenshot())) << "it did not keep the game going";
        pad.button(quits[0]->button, true);
        EXPECT_EQ(game->waitForExit(), 0);
    }

    const fs::path fifo = sandbox.root() / "pad";
    PadLine pad(fifo);
    std::optional<GameRun> game;
    startWithPad(fifo, pad, game);
    pad.press(starts[0]->button);
    ASSERT_TRUE(showsPlayfield()) << "Start started no game";
    pad.button(practice[0]->button, true);
    std::this_thread::sleep_for(3s);  // the sprites fade in
    int fullScreenPresses = 0;
    for (const PadCase* c : inPlay) {
        SCOPED_TRACE(c->name);
        const int idle = MissilePixels(TakeScreenshot(), background);
        const Seen seen = pressInPlay(pad, c->button);
        switch (c->gives) {
        case Gives::Fire:
            EXPECT_GT(seen.missiles, idle + 20)
                << "it fires (" << idle << ", then " << seen.missiles << ")";
            break;
        case Gives::Left:
            EXPECT_LT(seen.moved, -20) << "it moves left";
            break;
        case Gives::Right:
            EXPECT_GT(seen.moved, 20) << "it moves right";
            break;
        case Gives::FullScreen:
            ++fullScreenPresses;
            EXPECT_NEAR(seen.moved, 0, 2) << "it moves nothing";
            break;
        default:
            // Twice: a control that switched full screen would then leave
            // the choice as it was, and Y's press alone would not show.
            EXPECT_NEAR(seen.moved, 0, 2) << "it moves nothing";
            pressInPlay(pad, c->button, 0.2);
            break;
        }
    }
    EXPECT_FALSE(ShowsGameOver(TakeScreenshot()))
        << practice[0]->name << " did not keep the game going";

    pad.press(starts[0]->button);
    std::this_thread::sleep_for(200ms);  // the last frame before the pause presented
    const Screenshot paused = TakeScreenshot();
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(TakeScreenshot().rgb == paused.rgb) << "Start did not pause";
    pad.press(starts[0]->button);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(TakeScreenshot().rgb == paused.rgb) << "Start again did not resume";

    pad.button(quits[0]->button, true);
    EXPECT_EQ(game->waitForExit(), 0) << "Back did not end the run";
    const std::optional<std::string> saved = sandbox.readSettings();
    ASSERT_TRUE(saved.has_value()) << "Back's end saved no settings";
    EXPECT_EQ(saved->substr(0, 1), fullScreenPresses % 2 == 1 ? "1" : "0")
        << "Y sets full screen for the next start";
}

TEST_F(Controls, AWholeGameByPadAlone)
{
    const fs::path fifo = sandbox.root() / "pad";
    PadLine pad(fifo);
    std::optional<GameRun> game;
    startWithPad(fifo, pad, game);
    const int kButtonA = buttonOf("A");
    const int kButtonBack = buttonOf("Back");
    const int kButtonStart = buttonOf("Start");
    const int kRightShoulder = buttonOf("right shoulder");
    const int kDpadRight = buttonOf("d-pad right");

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
    EXPECT_EQ(game->waitForExit(), 0) << "Back did not end the run";
    const int high = SavedHighScore(sandbox);
    EXPECT_GT(high, 0) << "no points were scored by the pad";
    EXPECT_TRUE(ShowsScoreLine(onTitle, high, high))
        << "the settings file's best score " << high << " is not the game's on the title";
}

}  // namespace
}  // namespace e2e
