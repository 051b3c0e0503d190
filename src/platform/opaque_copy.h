// Opaque copies of whole surfaces, row by row, where SDL's own copy is slow,
// and the parts of such a copy that the browser's blend shares (blend.h).
#pragma once

#include <SDL.h>

// Copies the whole source to (x, y) on the destination, clipped to the
// destination's clip rectangle, exactly as an SDL blit without alpha or
// colour key would. Returns false, having drawn nothing, where that blit
// would be more than a copy of bytes (formats differ, a colour key, alpha,
// a palette, RLE): SDL must do those.
bool CopyOpaque(SDL_Surface* source, SDL_Surface* destination, int x, int y);

// Whether both surfaces hold pixels in one and the same format, without a
// palette: each pixel of the one is a pixel of the other, byte for byte.
bool SamePixels(const SDL_Surface* source, const SDL_Surface* destination);

// Where the source at (x, y) meets the destination's clip rectangle: the
// destination's rows from top and columns from left, `width` x `height`
// pixels of the source from (sourceX, sourceY). Empty when they miss.
struct Overlap {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int sourceX = 0;
    int sourceY = 0;
};
Overlap FindOverlap(const SDL_Surface* source, const SDL_Surface* destination, int x, int y);

// Locks both surfaces where they must be; false, with neither locked, when
// one cannot be. UnlockBoth undoes it.
bool LockBoth(SDL_Surface* source, SDL_Surface* destination);
void UnlockBoth(SDL_Surface* source, SDL_Surface* destination);

// The first byte of a surface's pixel (x, y).
Uint8* PixelAt(SDL_Surface* surface, int x, int y);
