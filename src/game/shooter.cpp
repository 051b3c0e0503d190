// Tolvane: the main function. Owns the run's record from start to exit.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "game/frame.h"
#include "game/game.h"
#include "game/settings.h"
#include "game/startup.h"
#include "platform/exit.h"
#include "platform/run.h"
#include "platform/web.h"

// Test builds may fix the seed, so that a scripted game takes the same
// course on every run; the shipped game draws a new one from the clock.
static unsigned randomSeed()
{
#ifdef TOLVANE_FIXED_SEED
    return TOLVANE_FIXED_SEED;
#else
    return static_cast<unsigned>(std::time(nullptr));
#endif
}

// The run's record, for the one exit path that does not return to main.
static Game* runningGame = nullptr;

// Saving needs no display, so the best score survives the session's end.
static void saveWhenTheDisplayIsLost()
{
    std::string error;
    if (saveSettingsFile(*runningGame, kSettingsPath, error)) {
        std::fprintf(
            stderr, "\nThe display went away; the settings were saved to %s.\n", kSettingsPath);
    } else {
        std::fprintf(stderr,
                     "\nThe display went away; the settings could not be saved to %s: %s.\n",
                     kSettingsPath,
                     error.c_str());
    }
}

int main(int, char**)
{
    // Registered first, so that every exit path, fatal ones included,
    // shuts SDL down and gives the display back.
    ShutDownSdlAtExit();
    Game game;
    createObjects(game);
    std::srand(randomSeed());
    loadSettingsFile(game, kSettingsPath);
    startUp(game);
    runningGame = &game;
    RunStarted(saveWhenTheDisplayIsLost);
    while (!game.quitRequested) {
        runFrame(game);
    }
    RunEnding();
    const bool saved = saveSettingsAndReport(game);
    PersistFiles();  // the browser build's storage; nothing on the desktop
    releaseObjects(game);
    shutDown(game);
    return saved ? 0 : 1;
}
