// Tolvane: the main function. Owns the run's record from start to exit.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/frame.h"
#include "game/game.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "game/replay_run.h"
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
    TapeRunEnding(*runningGame);
    SaveKeptGameAndReport(*runningGame->tape);
}

// "--replay FILE" and "--verify FILE" play a replay instead of the game;
// any other arguments are not the game's and are ignored.
static int replayOption(int argc, char** argv, bool& asked)
{
    asked = argc >= 2
        && (std::strcmp(argv[1], "--replay") == 0 || std::strcmp(argv[1], "--verify") == 0);
    if (!asked) {
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "tolvane: %s takes one replay file\n", argv[1]);
        return 2;
    }
    return std::strcmp(argv[1], "--verify") == 0 ? VerifyReplayFile(argv[2])
                                                 : WatchReplayFile(argv[2]);
}

int main(int argc, char** argv)
{
    // Registered first, so that every exit path, fatal ones included,
    // shuts SDL down and gives the display back.
    ShutDownSdlAtExit();
    bool replay = false;
    const int replayStatus = replayOption(argc, argv, replay);
    if (replay) {
        return replayStatus;
    }
    Game game;
    createObjects(game);
    SeedRandom(RandomSeed());
    loadSettingsFile(game, kSettingsPath);
    // Every game is recorded; the best one is kept at the end of the run.
    Tape tape;
    tape.keptScore = KeptScore(kKeptGamePath, game.highScore);
    game.tape = &tape;
    startUp(game);
    runningGame = &game;
    RunStarted(saveWhenTheDisplayIsLost);
    while (!game.quitRequested) {
        runFrame(game);
    }
    RunEnding();
    const bool saved = saveSettingsAndReport(game);
    TapeRunEnding(game);
    // A settings save that failed may have waited out the lock already.
    const bool kept = SaveKeptGameAndReport(tape, saved ? kSettingsLockPatienceMs : 0);
    releaseObjects(game);
    shutDown(game);
    return saved && kept ? 0 : 1;
}
