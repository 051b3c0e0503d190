// The controls tests' inputs, held through the rig and the readings.
#include "control_input.h"

#include "game/game.h"
#include "rig.h"

// Describes one control of one source as a tagged number and turns it into what the rules read.
// Keys go to the rig's key table, the other sources into the readings that holdInput returns for
// asksFor to pass on.
Input key(SDLKey k)
{
    return {Input::Key, int32_t(k)};
}
Input pad(PadControl c)
{
    return {Input::Pad, int32_t(PadBit(c))};
}
Input stick(int x)
{
    return {Input::Stick, x};
}
Input touch(TouchControl c)
{
    return {Input::Touch, int32_t(TouchBit(c))};
}

ControlReadings holdInput(const Input& input, bool held)
{
    // Starts afresh on each call, so a pad, stick or touch input held earlier leaves no trace
    // here, whereas a key stays down until a call with held false.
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

void forgetPresses(Game& game)
{
    game.fullScreenWasHeld = false;
    game.pauseWasHeld = false;
    game.startWasHeld = false;
    game.padWasHeld = 0;
    game.touchWasHeld = 0;
}

bool asksFor(Game& game, Action action, const ControlReadings& readings)
{
    const bool oncePerPress
        = action == Action::Start || action == Action::Pause || action == Action::FullScreen;
    return oncePerPress ? ActionPressedWith(game, action, readings)
                        : ActionHeldWith(game, action, readings);
}
