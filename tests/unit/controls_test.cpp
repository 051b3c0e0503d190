// The table of controls: what the rules see for each key, pad control and
// touch control on each screen, held or once per press, with the stick's
// dead zone. One table of cases, each a few asks in a row with one input
// held or let go between them.
#include <gtest/gtest.h>

#include <vector>

#include "control_input.h"
#include "game/controls.h"
#include "headless.h"
#include "platform/touch.h"

namespace {

// An ask of `action` on `screen` with the input held or not; `seen` is the
// answer the rules must get.
struct Ask {
    GameState screen;
    bool held;
    Action action;
    bool seen;
};

struct Case {
    const char* name;
    Input input;
    std::vector<Ask> asks;
};

constexpr bool kHeld = true;
constexpr bool kLetGo = false;

// Every held action, asked in play with the input held: which answer true.
std::vector<Ask> holds(Action action)
{
    std::vector<Ask> asks;
    for (Action a : {Action::Left, Action::Right, Action::Fire, Action::Practice, Action::Quit}) {
        asks.push_back({Playing, kHeld, a, a == action});
    }
    asks.push_back({Playing, kLetGo, action, false});
    return asks;
}

// Pressed once however long held, and again after being let go.
std::vector<Ask> presses(Action action, GameState screen)
{
    return {{screen, kHeld, action, true},
            {screen, kHeld, action, false},
            {screen, kHeld, action, false},
            {screen, kLetGo, action, false},
            {screen, kHeld, action, true}};
}

const Case kCases[] = {
    {"Left arrow", key(SDLK_LEFT), holds(Action::Left)},
    {"4", key(SDLK_4), holds(Action::Left)},
    {"keypad 4", key(SDLK_KP4), holds(Action::Left)},
    {"Right arrow", key(SDLK_RIGHT), holds(Action::Right)},
    {"6", key(SDLK_6), holds(Action::Right)},
    {"keypad 6", key(SDLK_KP6), holds(Action::Right)},
    {"Space", key(SDLK_SPACE), holds(Action::Fire)},
    {"5", key(SDLK_5), holds(Action::Fire)},
    {"keypad 5", key(SDLK_KP5), holds(Action::Fire)},
    {"C", key(SDLK_c), holds(Action::Practice)},
    {"Esc", key(SDLK_ESCAPE), holds(Action::Quit)},
    {"Enter on the title", key(SDLK_RETURN), presses(Action::Start, Title)},
    {"1 on the game-over screen", key(SDLK_1), presses(Action::Start, GameOver)},
    {"keypad Enter on the title", key(SDLK_KP_ENTER), presses(Action::Start, Title)},
    {"keypad 1 on the game-over screen", key(SDLK_KP1), presses(Action::Start, GameOver)},
    {"P in play", key(SDLK_p), presses(Action::Pause, Playing)},
    {"F on the title", key(SDLK_f), presses(Action::FullScreen, Title)},
    // The keys stay as they were: Enter and P are apart, so both act in
    // the frame that starts a game if both are pressed.
    {"Enter starts a game and pauses nothing",
     key(SDLK_RETURN),
     {{Title, kHeld, Action::Start, true}, {Playing, kHeld, Action::Pause, false}}},

    {"d-pad left", pad(PadLeft), holds(Action::Left)},
    {"d-pad right", pad(PadRight), holds(Action::Right)},
    {"stick a third and more to the left", stick(-11000), holds(Action::Left)},
    {"stick fully left", stick(-32768), holds(Action::Left)},
    {"stick a third and more to the right", stick(11000), holds(Action::Right)},
    {"stick fully right", stick(32767), holds(Action::Right)},
    {"stick within the dead zone, left",
     stick(-10900),
     {{Playing, kHeld, Action::Left, false}, {Playing, kHeld, Action::Right, false}}},
    {"stick within the dead zone, right",
     stick(10900),
     {{Playing, kHeld, Action::Left, false}, {Playing, kHeld, Action::Right, false}}},
    {"south button (A)", pad(PadSouth), holds(Action::Fire)},
    {"left shoulder", pad(PadLeftShoulder), holds(Action::Practice)},
    {"right shoulder", pad(PadRightShoulder), holds(Action::Practice)},
    {"Back", pad(PadBack), holds(Action::Quit)},
    {"north button (Y)", pad(PadNorth), presses(Action::FullScreen, Playing)},
    {"pad Start on the title", pad(PadStart), presses(Action::Start, Title)},
    {"pad Start on the game-over screen", pad(PadStart), presses(Action::Start, GameOver)},
    {"pad Start in play", pad(PadStart), presses(Action::Pause, Playing)},
    {"pad Start in a pause", pad(PadStart), presses(Action::Pause, Paused)},
    // The frame asks for Start on the title, then for Pause: the press that
    // started the game must not pause it.
    {"pad Start starts a game, and the same press does not pause it",
     pad(PadStart),
     {{Title, kHeld, Action::Start, true},
      {Playing, kHeld, Action::Pause, false},
      {Playing, kHeld, Action::Pause, false},
      {Playing, kLetGo, Action::Pause, false},
      {Playing, kHeld, Action::Pause, true}}},
    // On the game-over screen the frame asks for Pause first.
    {"pad Start leaves game over although Pause is asked first",
     pad(PadStart),
     {{GameOver, kHeld, Action::Pause, false},
      {GameOver, kHeld, Action::Start, true},
      {Title, kHeld, Action::Start, false}}},
    {"pad Start does not start or leave a screen in play",
     pad(PadStart),
     {{Playing, kHeld, Action::Start, false}, {Paused, kHeld, Action::Start, false}}},
    {"pad Start does not pause on the still screens",
     pad(PadStart),
     {{Title, kHeld, Action::Pause, false}, {GameOver, kHeld, Action::Pause, false}}},
    {"d-pad up and down do nothing",
     pad(PadUp),
     {{Playing, kHeld, Action::Left, false},
      {Playing, kHeld, Action::Fire, false},
      {Title, kHeld, Action::Start, false}}},

    {"touch Left", touch(TouchLeft), holds(Action::Left)},
    {"touch Right", touch(TouchRight), holds(Action::Right)},
    {"touch Fire", touch(TouchFire), holds(Action::Fire)},
    {"touch Start / pause on the title", touch(TouchStartPause), presses(Action::Start, Title)},
    {"touch Start / pause in play", touch(TouchStartPause), presses(Action::Pause, Playing)},
    {"touch Start / pause starts a game without pausing it",
     touch(TouchStartPause),
     {{Title, kHeld, Action::Start, true},
      {Playing, kHeld, Action::Pause, false},
      {Playing, kLetGo, Action::Pause, false},
      {Playing, kHeld, Action::Pause, true},
      {Paused, kLetGo, Action::Pause, false},
      {Paused, kHeld, Action::Pause, true}}},
};

using Controls = Headless;

TEST_F(Controls, WhatTheRulesSeeForEachInputOnEachScreen)
{
    for (const Case& c : kCases) {
        forgetPresses(game);
        releaseAllKeys();
        for (size_t i = 0; i < c.asks.size(); ++i) {
            const Ask& ask = c.asks[i];
            const ControlReadings readings = holdInput(c.input, ask.held);
            game.state = ask.screen;
            const bool seen = asksFor(game, ask.action, readings);
            EXPECT_EQ(seen, ask.seen) << c.name << ", ask " << i + 1;
        }
    }
}

// Two sources at once: each control has its memory, so a pad's press acts
// while a key of the same action is held, and the other way round.
TEST_F(Controls, APressOfOneSourceActsWhileAnotherIsHeld)
{
    ControlReadings readings;
    setKey(SDLK_RETURN, true);
    EXPECT_TRUE(ActionPressedWith(game, Action::Start, readings));
    readings.pad.held = PadBit(PadStart);
    EXPECT_TRUE(ActionPressedWith(game, Action::Start, readings));
    readings.touch = TouchBit(TouchStartPause);
    EXPECT_TRUE(ActionPressedWith(game, Action::Start, readings));
    EXPECT_FALSE(ActionPressedWith(game, Action::Start, readings));
    setKey(SDLK_RETURN, false);
    readings = ControlReadings{};
    EXPECT_FALSE(ActionPressedWith(game, Action::Start, readings));
}

}  // namespace
