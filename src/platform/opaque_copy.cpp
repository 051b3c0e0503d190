// Opaque copies of whole surfaces, row by row, where SDL's own copy is slow.
#include "platform/opaque_copy.h"

#include <algorithm>
#include <cstring>

// SDL2's plain copy streams 64-byte blocks past the cache whenever
// both sides are 16-byte aligned. A 36 x 28 sprite at an x divisible by four
// then takes some 18 us here instead of 0.2, and a full-screen copy writes
// the screen past the cache just before the present reads it. memcpy of the
// same rows gives the same bytes. In the browser a surface's pixels are in
// the module's memory too (web/library.js), and the copy is the same.

static bool SameFormat(const SDL_PixelFormat* a, const SDL_PixelFormat* b)
{
    return a->BitsPerPixel == b->BitsPerPixel && a->BytesPerPixel == b->BytesPerPixel
        && a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask
        && a->Amask == b->Amask;
}

bool SamePixels(const SDL_Surface* source, const SDL_Surface* destination)
{
    return source != destination && source->format->palette == nullptr
        && destination->format->palette == nullptr
        && SameFormat(source->format, destination->format);
}

static bool PlainCopyWouldDo(const SDL_Surface* source, const SDL_Surface* destination)
{
    const Uint32 effects = SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_RLEACCEL;
    return (source->flags & effects) == 0 && SamePixels(source, destination);
}

Overlap FindOverlap(const SDL_Surface* source, const SDL_Surface* destination, int x, int y)
{
    const SDL_Rect& clip = destination->clip_rect;
    const int left = std::max(x, int(clip.x));
    const int top = std::max(y, int(clip.y));
    const int right = std::min(x + source->w, clip.x + int(clip.w));
    const int bottom = std::min(y + source->h, clip.y + int(clip.h));
    Overlap overlap;
    if (left >= right || top >= bottom) {
        return overlap;
    }
    overlap.left = left;
    overlap.top = top;
    overlap.width = right - left;
    overlap.height = bottom - top;
    overlap.sourceX = left - x;
    overlap.sourceY = top - y;
    return overlap;
}

bool LockBoth(SDL_Surface* source, SDL_Surface* destination)
{
    if (SDL_MUSTLOCK(source) && SDL_LockSurface(source) != 0) {
        return false;
    }
    if (SDL_MUSTLOCK(destination) && SDL_LockSurface(destination) != 0) {
        if (SDL_MUSTLOCK(source)) {
            SDL_UnlockSurface(source);
        }
        return false;
    }
    return true;
}

void UnlockBoth(SDL_Surface* source, SDL_Surface* destination)
{
    if (SDL_MUSTLOCK(destination)) {
        SDL_UnlockSurface(destination);
    }
    if (SDL_MUSTLOCK(source)) {
        SDL_UnlockSurface(source);
    }
}

Uint8* PixelAt(SDL_Surface* surface, int x, int y)
{
    return static_cast<Uint8*>(surface->pixels) + y * surface->pitch
        + x * surface->format->BytesPerPixel;
}

// Whole rows of surfaces without padding lie end to end: one copy takes
// them all (in the browser each memcpy this large is a call out to
// JavaScript).
static void CopyRows(SDL_Surface* source, SDL_Surface* destination, const Overlap& overlap)
{
    const size_t rowBytes = size_t(overlap.width) * destination->format->BytesPerPixel;
    const Uint8* from = PixelAt(source, overlap.sourceX, overlap.sourceY);
    Uint8* to = PixelAt(destination, overlap.left, overlap.top);
    if (rowBytes == size_t(source->pitch) && rowBytes == size_t(destination->pitch)) {
        std::memcpy(to, from, rowBytes * size_t(overlap.height));
        return;
    }
    for (int row = 0; row < overlap.height; ++row) {
        std::memcpy(to, from, rowBytes);
        from += source->pitch;
        to += destination->pitch;
    }
}

bool CopyOpaque(SDL_Surface* source, SDL_Surface* destination, int x, int y)
{
    if (!PlainCopyWouldDo(source, destination)) {
        return false;
    }
    const Overlap overlap = FindOverlap(source, destination, x, y);
    if (overlap.width == 0) {
        return true;
    }
    if (!LockBoth(source, destination)) {
        return false;
    }
    CopyRows(source, destination, overlap);
    UnlockBoth(source, destination);
    return true;
}
