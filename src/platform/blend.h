// Blits that are more than a copy of bytes (opaque_copy.h): one alpha for
// the whole source, and the text's transparent pixels left out.
#pragma once

#include <SDL.h>

// Draws the whole source at (x, y) on the destination, clipped to its clip
// rectangle, blended with `alpha` (0 draws nothing, 255 covers) and leaving
// out the source's transparent pixels, as the SDL blit under DrawSurface
// does. Returns false, having drawn nothing, where SDL's own blit is the
// one to use: on the desktop always.
bool BlendOver(SDL_Surface* source, SDL_Surface* destination, int x, int y, Uint8 alpha);
