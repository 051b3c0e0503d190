// Tolvane: the main function. Owns the run's record from start to exit.
#include "game/frame.h"
#include "game/game.h"
#include "game/keeping.h"
#include "game/replay.h"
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
    KeepBestGame(*runningGame, kSettingsLockPatienceMs);
}

int main(int argc, char** argv)
{
    // Registered first, so that every exit path, fatal ones included,
    // shuts SDL down and gives the display back.
    ShutDownSdlAtExit();
    bool replay = false;
    const int replayStatus = RunReplayOption(argc, argv, replay);
    if (replay) {
        return replayStatus;
    }
    Game game;
    createObjects(game);
    SeedRandom(RandomSeed());
    loadSettingsFile(game, kSettingsPath);
    // Every game is recorded; the best one is kept at the end of the run.
    Tape tape;
    StartKeeping(game, tape);
    game.tape = &tape;
    startUp(game);
    runningGame = &game;
    RunStarted(saveWhenTheDisplayIsLost);
    while (!game.quitRequested) {
        runFrame(game);
    }
    RunEnding();
    const bool saved = saveSettingsAndReport(game);
    // A settings save that failed may have waited out the lock already.
    const bool kept = KeepBestGame(game, saved ? kSettingsLockPatienceMs : 0);
    releaseObjects(game);
    shutDown(game);
    return saved && kept ? 0 : 1;
}
