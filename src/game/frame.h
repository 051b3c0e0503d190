// One pass of the frame loop.
#pragma once

struct Game;

// Reads the global keys, runs the current state's frame work, presents the
// frame and sleeps until at least 10 ms, plus 5 ms, have passed.
void runFrame(Game& game);
