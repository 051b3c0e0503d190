// A whole game without a display: the dummy video driver, the real art and
// font, and the run's objects. For the soak test and the benchmarks.
#pragma once

#include "game/game.h"

// False, with SDL's error in place, if any part cannot be set up.
bool openHeadlessGame(Game& game, const char* artFolder);
void closeHeadlessGame(Game& game);

// Holds or releases a key as SDL's key table sees it (the dummy driver makes
// no key events of its own).
void setHeadlessKey(SDLKey key, bool held);
