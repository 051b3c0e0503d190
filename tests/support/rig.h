// The game without a display: SDL's dummy video driver, the game's font and
// the run's objects, for the headless tests, the soak test and the
// benchmarks. The dummy driver makes no key events of its own, so keys are
// held by writing SDL's key table, where the value stays until changed.
#pragma once

#include "game/game.h"

// A cleared 640 x 480 screen and the font; false, with SDL's error in
// place, if SDL cannot start. The game's own start-up steps make the rest,
// and end the process with the game's message if one fails.
bool openHeadlessScreen(Game& game);

// The screen, the font, the images from artFolder (file names as the game
// uses them) and the objects.
bool openHeadlessGame(Game& game, const char* artFolder);

// Releases whatever either of the two above set up, images included.
void closeHeadlessGame(Game& game);

void setKey(SDLKey key, bool held);
void releaseAllKeys();
