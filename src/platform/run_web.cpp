// A run's life in the browser: no signals, no display that could hang or go
// away, and no alarm to arm (Emscripten's alarm() fires at once instead of
// cancelling). Only SDL's shutdown at exit is kept.
#include "platform/run.h"

#include <SDL.h>
#include <cstdlib>

void ShutDownSdlAtExit()
{
    std::atexit(SDL_Quit);
}

void WatchStartUp(unsigned, const char*)
{
}

void DisplayAnswered()
{
}

void RunStarted(void (*)())
{
}

void RunEnding()
{
}

bool QuitSignalled()
{
    return false;
}
