// SDL's event queue, as both builds read it.
#include "platform/events.h"

#include <SDL.h>

// The keyboard's focus leaving the window, or the window minimised; the
// pointer merely leaving it is no sign that the player turned away.
static bool turnedAway(const SDL_ActiveEvent& active)
{
    return active.gain == 0 && (active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) != 0;
}

void DrainEvents(Outside& outside)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            outside.quit = true;
        } else if (event.type == SDL_ACTIVEEVENT && turnedAway(event.active)) {
            outside.lookedAway = true;
        }
    }
}
