// Tolvane: the main function. Owns the run's record from start to exit.
#include <cstdlib>

#include "game/frame.h"
#include "game/game.h"
#include "game/seed.h"
#include "game/settings.h"
#include "game/startup.h"
#include "platform/run.h"

// The run's record, for the one exit path that does not return to main.
static Game* runningGame = nullptr;

// Saving needs no display, so the best score survives the session's end.
static void saveWhenTheDisplayIsLost()
{
    saveSettingsAndReport(*runningGame, "The display went away");
}

int main(int, char**)
{
    // Registered first, so that every exit path, fatal ones included,
    // shuts SDL down and gives the display back.
    ShutDownSdlAtExit();
    Game game;
    createObjects(game);
    std::srand(RandomSeed());
    loadSettingsFile(game, kSettingsPath);
    startUp(game);
    runningGame = &game;
    RunStarted(saveWhenTheDisplayIsLost);
    while (!game.quitRequested) {
        runFrame(game);
    }
    RunEnding();
    const bool saved = saveSettingsAndReport(game);
    releaseObjects(game);
    shutDown(game);
    return saved ? 0 : 1;
}
