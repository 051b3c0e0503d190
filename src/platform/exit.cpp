// Giving the display back when the process ends.
#include "platform/exit.h"

#include <SDL.h>
#include <cstdlib>
#include <unistd.h>

// Should the display go away under the game (the session ends), Xlib exits
// the process, and SDL's shutdown then waits on the dead connection for
// ever, spinning; the alarm ends the process if SDL_Quit does not return.
static void QuitSdl()
{
    alarm(3);
    SDL_Quit();
}

void ShutDownSdlAtExit()
{
    std::atexit(QuitSdl);
}
