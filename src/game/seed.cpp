// The run's seed from the clock.
#include "game/seed.h"

#include <ctime>

unsigned RandomSeed()
{
    return static_cast<unsigned>(std::time(nullptr));
}
