// A fixed seed for the test build of the game, so that a scripted game takes
// the same course on every run. Linked in place of the clock's.
#include "game/seed.h"

unsigned RandomSeed()
{
    return 20261216u;
}
