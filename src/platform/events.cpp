// SDL's event queue, as both builds read it.
#include "platform/events.h"

#include <SDL.h>

void DrainEvents(Outside& outside)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            outside.quit = true;
        }
    }
}
