// The pad's mapping, once: each control of pad.h as the machine's pad
// layers number it, SDL2's game controller on the desktop (pad.cpp, through
// sdl12-compat) and the Gamepad API's standard mapping in the browser
// (pad_web.cpp hands its column to web/library.js, which the page's own
// watch for Start reads too).
#pragma once

#include "platform/pad.h"

struct PadButton {
    PadControl control;
    int controller;  // SDL_GameControllerButton
    int standard;    // the index into a standard-mapping Gamepad's buttons
};

// In PadControl's order.
inline constexpr PadButton kPadButtons[PadControls] = {
    {PadSouth, 0, 0},  // A, cross
    {PadEast, 1, 1},
    {PadWest, 2, 2},
    {PadNorth, 3, 3},
    {PadBack, 4, 8},
    {PadStart, 6, 9},
    {PadLeftShoulder, 9, 4},
    {PadRightShoulder, 10, 5},
    {PadUp, 11, 12},
    {PadDown, 12, 13},
    {PadLeft, 13, 14},
    {PadRight, 14, 15},
};

// The left stick's x: SDL2's axis, and the standard mapping's axes[] index.
inline constexpr int kLeftStickXController = 0;
inline constexpr int kLeftStickXStandard = 0;

// Every row in its control's place, so that a control is read by its own
// numbers.
constexpr bool padButtonsInOrder()
{
    for (uint32_t c = 0; c < PadControls; ++c) {
        if (kPadButtons[c].control != c) {
            return false;
        }
    }
    return true;
}
static_assert(padButtonsInOrder(), "kPadButtons is in PadControl's order");
