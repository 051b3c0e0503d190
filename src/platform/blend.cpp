// The desktop: SDL2's blitters blend, and its colour key leaves out the
// text's background.
#include "platform/blend.h"

bool BlendOver(SDL_Surface*, SDL_Surface*, int, int, Uint8)
{
    return false;
}
