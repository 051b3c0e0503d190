// In the browser a surface is a canvas: locking one copies all its pixels out
// and back, and the canvas's own copy is the fast one. SDL does every blit.
#include "platform/opaque_copy.h"

bool CopyOpaque(SDL_Surface*, SDL_Surface*, int, int)
{
    return false;
}
