// Tolvane: the main function. Owns the run's record from start to exit.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "game/frame.h"
#include "game/game.h"
#include "game/settings.h"
#include "game/startup.h"

// Should the display go away under the game (the session ends), Xlib exits
// the process, and SDL's shutdown then waits on the dead connection for
// ever, spinning; the alarm ends the process if SDL_Quit does not return.
static void quitSdlAtExit()
{
    alarm(3);
    SDL_Quit();
}

int main(int, char**)
{
    // Registered first, so that every exit path, fatal ones included,
    // shuts SDL down and gives the display back.
    std::atexit(quitSdlAtExit);
    Game game;
    createObjects(game);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    loadSettingsFile(game, kSettingsPath);
    startUp(game);
    while (!game.quitRequested) {
        runFrame(game);
    }
    std::string error;
    const bool saved = saveSettingsFile(game, kSettingsPath, error);
    releaseObjects(game);
    shutDown(game);
    if (!saved) {
        std::fprintf(stderr, "\nCan't save the settings to %s: %s\n", kSettingsPath, error.c_str());
        return 1;
    }
    return 0;
}
