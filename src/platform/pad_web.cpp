// Gamepads in the browser: the Gamepad API, read by web/library.js, which
// maps the standard mapping's buttons onto the controls of pad.h itself.
#include "platform/pad.h"

// The held controls in the low 16 bits, the left stick's x above them.
extern "C" uint32_t tolvane_read_pads();

void StartPads()
{
}

PadReading ReadPads()
{
    const uint32_t packed = tolvane_read_pads();
    PadReading reading;
    reading.held = packed & 0xFFFF;
    reading.stickX = static_cast<int16_t>(static_cast<uint16_t>(packed >> 16));
    return reading;
}
