// The browser: every surface's pixels live in the module's memory, 32 bits
// of red, green, blue and alpha a pixel (web/library.js), and the frame is
// composed there, then handed to the page's canvas whole at the flip. The
// blend gives the pixels the canvas's own drawImage gave with
// globalAlpha = alpha / 255 (Chromium's 2D canvas: the channels mixed with
// a weight of alpha + 1 in 256, rounded down), so the page looks as it
// did when every blit was a canvas call. A pixel of alpha 0 (the text's
// background, web/library.js) is left out, as the desktop's colour key
// leaves it; the screen stays opaque. Each pixel is one 32-bit word with
// the alpha in its top byte (FourBytePixels).
#include "platform/blend.h"

#include "platform/opaque_copy.h"

static bool FourBytePixels(const SDL_Surface* source, const SDL_Surface* destination)
{
    return SamePixels(source, destination) && source->format->BytesPerPixel == 4
        && source->format->Amask == 0xFF000000u;
}

// Two channels at a time, a byte apart: each product stays below 2^16, so
// none carries into the next channel, and the shift rounds each down.
static Uint32 BlendPixel(Uint32 from, Uint32 to, Uint32 weight)
{
    const Uint32 spread = 0x00FF00FFu;
    const Uint32 middle = 0x0000FF00u;
    const Uint32 outer
        = (((from & spread) * weight + (to & spread) * (256 - weight)) >> 8) & spread;
    const Uint32 inner
        = (((from & middle) * weight + (to & middle) * (256 - weight)) >> 8) & middle;
    return outer | inner | 0xFF000000u;
}

static void BlendRow(const Uint32* from, Uint32* to, int width, Uint8 alpha)
{
    const Uint32 weight = alpha + 1u;
    for (int column = 0; column < width; ++column) {
        const Uint32 pixel = from[column];
        if ((pixel >> 24) == 0) {
            continue;
        }
        to[column] = alpha == 0xFF ? pixel | 0xFF000000u : BlendPixel(pixel, to[column], weight);
    }
}

static Uint32* RowAt(SDL_Surface* surface, int x, int y)
{
    return static_cast<Uint32*>(static_cast<void*>(PixelAt(surface, x, y)));
}

bool BlendOver(SDL_Surface* source, SDL_Surface* destination, int x, int y, Uint8 alpha)
{
    if (!FourBytePixels(source, destination)) {
        return false;
    }
    const Overlap overlap = FindOverlap(source, destination, x, y);
    if (alpha == 0 || overlap.width == 0) {
        return true;
    }
    if (!LockBoth(source, destination)) {
        return false;
    }
    for (int row = 0; row < overlap.height; ++row) {
        BlendRow(RowAt(source, overlap.sourceX, overlap.sourceY + row),
                 RowAt(destination, overlap.left, overlap.top + row),
                 overlap.width,
                 alpha);
    }
    UnlockBoth(source, destination);
    return true;
}
