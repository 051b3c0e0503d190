// What the player asks of the game, whatever is in their hands: the rules
// and screens ask for actions, and one table (controls.cpp) says which
// keys, pad controls and touch controls give each. The keys are read with
// CheckKey, so every ask pumps SDL's events as each key test does; the pad
// and the touch controls come from the platform's edge (platform/pad.h,
// platform/touch.h).
#pragma once

#include <cstdint>

#include "platform/pad.h"

struct Game;

enum class Action {
    Left,        // held: move left
    Right,       // held: move right
    Fire,        // held: fire
    Start,       // once per press: leave the title or the game-over screen
    Pause,       // once per press: pause, and resume
    Practice,    // held: touches do not end the game
    FullScreen,  // once per press: full screen or not, from the next start
    Quit,        // held: end the run, saving
};

// The left stick counts as held left or right beyond this far from the
// middle, about a third of its travel: a resting stick never moves the ship.
inline constexpr int32_t kStickDeadZone = 32767 / 3;

// The pad and touch controls as the edge reports them at one moment.
struct ControlReadings {
    PadReading pad;
    uint32_t touch = 0;  // TouchBit's
};

// Held actions: whether any of the action's keys or controls is held now.
bool ActionHeld(const Game& game, Action action);

// Once-per-press actions (Start, Pause, FullScreen): true when one of the
// action's keys or controls is found held after an ask that found it
// released. The press memory lives in the Game record and only here: the
// keys of one action share a memory (so Enter and 1 are one key), each pad
// or touch control has its own, so that a control giving two actions acts
// once per press, for the first that asks. One press leaves one screen, and
// a key already down when a game ends (it was down when the game started)
// must be let go and pressed again before the game-over screen yields.
bool ActionPressed(Game& game, Action action);

// The same two with the pad and touch controls given, for tests; the live
// ones read them from the edge.
bool ActionHeldWith(const Game& game, Action action, const ControlReadings& readings);
bool ActionPressedWith(Game& game, Action action, const ControlReadings& readings);
