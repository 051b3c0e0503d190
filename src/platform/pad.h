// Gamepads, in the standard layout every known pad is given: the edge
// turns the numbering of the machine's pad layer (SDL2's game controller on
// the desktop, the Gamepad API's standard mapping in the browser) into these
// controls. Every connected pad counts, as if one.
#pragma once

#include <cstdint>

enum PadControl : uint32_t {
    PadSouth,  // A on an Xbox pad, cross on a PlayStation pad
    PadEast,
    PadWest,
    PadNorth,
    PadBack,  // Back, Select, View, Share
    PadStart,
    PadLeftShoulder,
    PadRightShoulder,
    PadUp,  // the d-pad
    PadDown,
    PadLeft,
    PadRight,
    PadControls
};

constexpr uint32_t PadBit(PadControl control)
{
    return uint32_t{1} << control;
}

struct PadReading {
    uint32_t held = 0;   // PadBit of each control held on any pad
    int16_t stickX = 0;  // the left stick, -32768 (left) to 32767 (right)
};

// Starts the pads' subsystem, on its own: without pads, or when it cannot
// start, nothing changes and nothing is said. Call after SDL's start.
void StartPads();

// The pads as they are now, brought up to date at most once a millisecond.
// No pad: nothing held, at no cost.
PadReading ReadPads();
