// Tolvane: the page's run has no command line and no file that outlives
// the page, so it plays no replay option and keeps no game; the games are
// recorded all the same.
#include "game/keeping.h"

int RunReplayOption(int, char**, bool& asked)
{
    asked = false;
    return 0;
}

void StartKeeping(const Game&, Tape&)
{
}

bool KeepBestGame(Game& game, int)
{
    TapeRunEnding(game);
    return true;
}
