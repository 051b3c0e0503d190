// Gamepads on the desktop: SDL 1.2's joystick API, which sdl12-compat lays
// onto SDL2's game controllers when asked to, so that every pad SDL2 knows
// numbers its buttons and axes as SDL2's controller does.
#include "platform/pad.h"

#include <SDL.h>
#include <cstdlib>

#include "platform/pad_buttons.h"

namespace {

// The SDL 1.2 API knows pads only as they were when its subsystem started.
constexpr int kMostPads = 4;
SDL_Joystick* pads[kMostPads] = {};
int padCount = 0;

}  // namespace

void StartPads()
{
    // Without it sdl12-compat hands out raw joysticks, each numbered its own way.
    setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 0);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        return;
    }
    // Read at each ReadPads, so events would only fill the queue.
    SDL_JoystickEventState(SDL_IGNORE);
    const int found = SDL_NumJoysticks();
    for (int i = 0; i < found && padCount < kMostPads; ++i) {
        if (SDL_Joystick* pad = SDL_JoystickOpen(i)) {
            pads[padCount++] = pad;
        }
    }
    if (padCount == 0) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
}

// A frame asks a dozen times, and a frame of contact a hundred more, all
// within a millisecond or so; bringing the pads up to date and reading them
// costs about 2 us (measured with one pad), so one reading serves the
// millisecond it was made in.
PadReading ReadPads()
{
    static PadReading last;
    static Uint32 lastTick = 0;
    static bool haveReading = false;
    if (padCount == 0) {
        return PadReading{};
    }
    const Uint32 now = SDL_GetTicks();
    if (haveReading && now == lastTick) {
        return last;
    }
    PadReading reading;
    SDL_JoystickUpdate();
    int stick = 0;
    for (int p = 0; p < padCount; ++p) {
        for (const PadButton& button : kPadButtons) {
            if (SDL_JoystickGetButton(pads[p], button.controller) != 0) {
                reading.held |= PadBit(button.control);
            }
        }
        // The stick pushed furthest, of all pads, counts.
        const int x = SDL_JoystickGetAxis(pads[p], kLeftStickXController);
        if (std::abs(x) > std::abs(stick)) {
            stick = x;
        }
    }
    reading.stickX = static_cast<int16_t>(stick);
    last = reading;
    lastTick = now;
    haveReading = true;
    return reading;
}
