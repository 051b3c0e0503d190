// One control of one source (a key, a pad control, the stick, a touch
// control) as the table tests of the controls hold it, and the ask of an
// action as the rules make it.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "game/controls.h"
#include "game/game.h"
#include "platform/touch.h"
#include "rig.h"

struct Input {
    enum Source { Key, Pad, Stick, Touch } source;
    int32_t control;  // SDLKey, PadBit, stick x, TouchBit
};

// The input's constructors, one a source.
inline Input key(SDLKey k)
{
    return {Input::Key, int32_t(k)};
}
inline Input pad(PadControl c)
{
    return {Input::Pad, int32_t(PadBit(c))};
}
inline Input stick(int x)
{
    return {Input::Stick, x};
}
inline Input touch(TouchControl c)
{
    return {Input::Touch, int32_t(TouchBit(c))};
}

// Holds the input (a key through the rig's key table) or lets it go, and
// returns the pad and touch readings with it alone held or none.
inline ControlReadings holdInput(const Input& input, bool held)
{
    ControlReadings readings;
    switch (input.source) {
    case Input::Key:
        setKey(SDLKey(input.control), held);
        break;
    case Input::Pad:
        readings.pad.held = held ? uint32_t(input.control) : 0;
        break;
    case Input::Stick:
        readings.pad.stickX = held ? int16_t(input.control) : 0;
        break;
    case Input::Touch:
        readings.touch = held ? uint32_t(input.control) : 0;
        break;
    }
    return readings;
}

// Forgets every press memory, as at the run's start.
inline void forgetPresses(Game& game)
{
    game.fullScreenWasHeld = false;
    game.pauseWasHeld = false;
    game.startWasHeld = false;
    game.padWasHeld = 0;
    game.touchWasHeld = 0;
}

// Whether the rules see `action`: once per press for Start, Pause and
// FullScreen, held for the rest.
inline bool asksFor(Game& game, Action action, const ControlReadings& readings)
{
    const bool oncePerPress
        = action == Action::Start || action == Action::Pause || action == Action::FullScreen;
    return oncePerPress ? ActionPressedWith(game, action, readings)
                        : ActionHeldWith(game, action, readings);
}
