// Tolvane: the main function. Owns the run's record from start to exit.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "game/frame.h"
#include "game/game.h"
#include "game/settings.h"
#include "game/startup.h"
#include "platform/exit.h"
#include "platform/web.h"

int main(int, char**)
{
    // Registered first, so that every exit path, fatal ones included,
    // shuts SDL down and gives the display back.
    ShutDownSdlAtExit();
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
    PersistFiles();  // the browser build's storage; nothing on the desktop
    releaseObjects(game);
    shutDown(game);
    if (!saved) {
        std::fprintf(stderr, "\nCan't save the settings to %s: %s\n", kSettingsPath, error.c_str());
        return 1;
    }
    return 0;
}
