// Tolvane: what the run does with replays around the game, where the
// machine allows it: the command line's replay options, and the best game
// kept at the end of the run. The browser's page takes no options and has
// no file to keep a game in that outlives the page, so its variant,
// keeping_web.cpp, does neither.
#pragma once

#include "game/game.h"
#include "game/replay.h"

// Plays "--replay FILE" or "--verify FILE" when the command line asks for
// one (asked set), returning the run's exit status; any other arguments
// are not the game's and are ignored.
int RunReplayOption(int argc, char** argv, bool& asked);

// The score a game of this run must beat to be kept.
void StartKeeping(const Game& game, Tape& tape);

// Ends the run's recording and keeps its best game if it beats the kept
// one, waiting for the settings' lock at most lockPatienceMs; false, with
// a line on standard error, when it could not be kept.
bool KeepBestGame(Game& game, int lockPatienceMs);
