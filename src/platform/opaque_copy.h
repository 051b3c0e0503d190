// Opaque copies of whole surfaces, row by row, where SDL's own copy is slow.
#pragma once

#include <SDL.h>

// Copies the whole source to (x, y) on the destination, clipped to the
// destination's clip rectangle, exactly as an SDL blit without alpha or
// colour key would. Returns false, having drawn nothing, where that blit
// would be more than a copy of bytes (formats differ, a colour key, alpha,
// a palette, RLE): SDL must do those.
bool CopyOpaque(SDL_Surface* source, SDL_Surface* destination, int x, int y);
