// One pass of the frame loop.
#pragma once

#include <SDL.h>

struct Game;
struct Outside;

// Reads the global keys, runs the current state's frame work, presents the
// frame and sleeps. Every speed in the game is per frame, so the sleep is
// what sets the game's pace: about 66 frames a second at most.
void runFrame(Game& game);

// The frame's sleep: at least 10 ms from `frameStart` (SDL_GetTicks() at
// the top of the frame), then 5 ms more. The floor probe (bench/) paces its
// frames by it too.
void paceFrame(Uint32 frameStart);

// What the world around the game asks (platform/outside.h), answered at the
// top of a frame.
void answerOutside(Game& game, const Outside& outside);
