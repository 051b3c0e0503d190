// Requests to end the run from the window system and from signals.
#include "platform/quit.h"

#include <SDL.h>

#include "platform/run.h"

bool PollQuitEvent()
{
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            quit = true;
        }
    }
    return quit || QuitSignalled();
}
