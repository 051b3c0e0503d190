// Gamepads in the browser: the Gamepad API, read by web/library.js with the
// standard mapping's numbers of pad_buttons.h, which it is given here.
#include "platform/pad.h"

#include "platform/pad_buttons.h"
#include "platform/web_bits.h"

// The standard mapping's button of each control, in PadControl's order;
// Start's place among them; the left stick's axis.
extern "C" void tolvane_start_pads(const int32_t* buttons, int32_t count, int32_t start,
                                   int32_t stickX);
// The held controls in the low bits, the left stick's x above them
// (platform/web_bits.h).
extern "C" uint32_t tolvane_read_pads();

void StartPads()
{
    static int32_t standard[PadControls];
    for (const PadButton& button : kPadButtons) {
        standard[button.control] = button.standard;
    }
    tolvane_start_pads(standard, PadControls, PadStart, kLeftStickXStandard);
}

PadReading ReadPads()
{
    const uint32_t packed = tolvane_read_pads();
    PadReading reading;
    reading.held = packed & kPadHeldMask;
    reading.stickX = static_cast<int16_t>(static_cast<uint16_t>(packed >> kPadStickShift));
    return reading;
}
