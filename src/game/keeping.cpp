// Tolvane: the replay options and the kept game, on the desktop.
#include "game/keeping.h"

#include <cstdio>
#include <cstring>

#include "game/replay_file.h"
#include "game/replay_run.h"

// Handles the two replay options, gives the tape its score to beat, and at the run's end saves the
// best game.
int RunReplayOption(int argc, char** argv, bool& asked)
{
    asked = argc >= 2
        && (std::strcmp(argv[1], "--replay") == 0 || std::strcmp(argv[1], "--verify") == 0);
    if (!asked) {
        return 0;
    }
    // The program's name counts too, so an option with its one file makes three.
    if (argc != 3) {
        std::fprintf(stderr, "tolvane: %s takes one replay file\n", argv[1]);
        return 2;
    }
    return std::strcmp(argv[1], "--verify") == 0 ? VerifyReplayFile(argv[2])
                                                 : WatchReplayFile(argv[2]);
}

void StartKeeping(const Game& game, Tape& tape)
{
    tape.keptScore = KeptScore(kKeptGamePath, game.highScore);
}

bool KeepBestGame(Game& game, int lockPatienceMs)
{
    // Must precede the save: finishing an unfinished game's recording is what can make it
    // tape.best.
    TapeRunEnding(game);
    return SaveKeptGameAndReport(*game.tape, lockPatienceMs);
}
