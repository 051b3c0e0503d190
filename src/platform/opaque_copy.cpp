// Opaque copies of whole surfaces, row by row, where SDL's own copy is slow.
#include "platform/opaque_copy.h"

#include <algorithm>
#include <cstring>

// SDL2's plain copy streams 64-byte blocks past the cache whenever
// both sides are 16-byte aligned. A 36 x 28 sprite at an x divisible by four
// then takes some 18 us here instead of 0.2, and a full-screen copy writes
// the screen past the cache just before the present reads it. memcpy of the
// same rows gives the same bytes.

static bool SameFormat(const SDL_PixelFormat* a, const SDL_PixelFormat* b)
{
    return a->BitsPerPixel == b->BitsPerPixel && a->BytesPerPixel == b->BytesPerPixel
        && a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask
        && a->Amask == b->Amask;
}

static bool PlainCopyWouldDo(const SDL_Surface* source, const SDL_Surface* destination)
{
    const Uint32 effects = SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_RLEACCEL;
    return source != destination && (source->flags & effects) == 0
        && source->format->palette == nullptr && destination->format->palette == nullptr
        && SameFormat(source->format, destination->format);
}

bool CopyOpaque(SDL_Surface* source, SDL_Surface* destination, int x, int y)
{
    if (!PlainCopyWouldDo(source, destination)) {
        return false;
    }
    const SDL_Rect& clip = destination->clip_rect;
    const int left = std::max(x, int(clip.x));
    const int top = std::max(y, int(clip.y));
    const int right = std::min(x + source->w, clip.x + int(clip.w));
    const int bottom = std::min(y + source->h, clip.y + int(clip.h));
    if (left >= right || top >= bottom) {
        return true;
    }
    const bool lockSource = SDL_MUSTLOCK(source);
    const bool lockDestination = SDL_MUSTLOCK(destination);
    if (lockSource && SDL_LockSurface(source) != 0) {
        return false;
    }
    if (lockDestination && SDL_LockSurface(destination) != 0) {
        if (lockSource) {
            SDL_UnlockSurface(source);
        }
        return false;
    }
    const int bytes = destination->format->BytesPerPixel;
    const size_t rowBytes = size_t(right - left) * bytes;
    const Uint8* from = static_cast<const Uint8*>(source->pixels) + (top - y) * source->pitch
        + (left - x) * bytes;
    Uint8* to = static_cast<Uint8*>(destination->pixels) + top * destination->pitch + left * bytes;
    for (int row = top; row < bottom; ++row) {
        std::memcpy(to, from, rowBytes);
        from += source->pitch;
        to += destination->pitch;
    }
    if (lockDestination) {
        SDL_UnlockSurface(destination);
    }
    if (lockSource) {
        SDL_UnlockSurface(source);
    }
    return true;
}
