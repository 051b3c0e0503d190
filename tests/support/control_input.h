// One control of one source (a key, a pad control, the stick, a touch
// control) as the table tests of the controls hold it, and the ask of an
// action as the rules make it.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "game/controls.h"
#include "platform/touch.h"

struct Input {
    enum Source { Key, Pad, Stick, Touch } source;
    int32_t control;  // SDLKey, PadBit, stick x, TouchBit
};

Input key(SDLKey k);
Input pad(PadControl c);
Input stick(int x);
Input touch(TouchControl c);

// Holds the input (a key through the rig's key table) or lets it go, and
// returns the pad and touch readings with it alone held or none.
ControlReadings holdInput(const Input& input, bool held);

// Forgets every press memory, as at the run's start.
void forgetPresses(Game& game);

// Whether the rules see `action`: once per press for Start, Pause and
// FullScreen, held for the rest.
bool asksFor(Game& game, Action action, const ControlReadings& readings);
