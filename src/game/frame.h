// One pass of the frame loop.
#pragma once

struct Game;
struct Outside;

// Reads the global keys, runs the current state's frame work, presents the
// frame and sleeps. Every speed in the game is per frame, so the sleep is
// what sets the game's pace: about 66 frames a second at most.
void runFrame(Game& game);

// What the world around the game asks (platform/outside.h), answered at the
// top of a frame.
void answerOutside(Game& game, const Outside& outside);
