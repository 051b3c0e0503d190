// One control of one source (a key, a pad control, the stick, a touch
// control, any other source's reading) as the table tests of the controls
// hold it, and the ask of an action as the rules make it.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "game/controls.h"
#include "game/game.h"
#include "platform/touch.h"
#include "rig.h"

// A key, or what the other sources read with their controls held: a new
// source is a field of ControlReadings, so its inputs need nothing here.
struct Input {
    SDLKey key = SDLK_UNKNOWN;
    ControlReadings readings;
};

// The input's constructors, one a source.
inline Input key(SDLKey k)
{
    return {k, {}};
}
inline Input pad(PadControl c)
{
    Input input;
    input.readings.pad.held = PadBit(c);
    return input;
}
inline Input stick(int x)
{
    Input input;
    input.readings.pad.stickX = int16_t(x);
    return input;
}
inline Input touch(TouchControl c)
{
    Input input;
    input.readings.touch = TouchBit(c);
    return input;
}

// Holds the input (a key through the rig's key table) or lets it go, and
// returns the readings of the other sources with it alone held or none.
inline ControlReadings holdInput(const Input& input, bool held)
{
    if (input.key != SDLK_UNKNOWN) {
        setKey(input.key, held);
    }
    return held ? input.readings : ControlReadings{};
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
