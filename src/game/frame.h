// One pass of the frame loop.
#pragma once

struct Game;

// Reads the global keys, runs the current state's frame work, presents the
// frame and sleeps. Every speed in the game is per frame, so the sleep is
// what sets the game's pace: about 66 frames a second at most.
void runFrame(Game& game);
