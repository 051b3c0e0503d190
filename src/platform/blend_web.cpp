// The browser: every surface's pixels live in the module's memory, 32 bits
// of red, green, blue and alpha a pixel (web/library.js), and the frame is
// composed there, then handed to the page's canvas whole at the flip. The
// blend gives the pixels the canvas's own drawImage gave with
// globalAlpha = alpha / 255 (Chromium's 2D canvas: the channels mixed with
// a weight of alpha + 1 in 256, rounded down), so the page looks as it
// did when every blit was a canvas call. A pixel of alpha 0 (the text's
// background, web/library.js) is left out, as the desktop's colour key
// leaves it; the screen stays opaque.
#include "platform/blend.h"

#include "platform/opaque_copy.h"

static bool FourBytePixels(const SDL_Surface* source, const SDL_Surface* destination)
{
    return SamePixels(source, destination) && source->format->BytesPerPixel == 4
        && source->format->Amask == 0xFF000000u;
}

static void BlendPixel(const Uint8* from, Uint8* to, unsigned weight)
{
    for (int channel = 0; channel < 3; ++channel) {
        to[channel] = Uint8((from[channel] * weight + to[channel] * (256 - weight)) >> 8);
    }
    to[3] = 0xFF;
}

static void BlendRow(const Uint8* from, Uint8* to, int width, Uint8 alpha)
{
    const unsigned weight = alpha + 1u;
    for (int column = 0; column < width; ++column, from += 4, to += 4) {
        if (from[3] == 0) {
            continue;
        }
        if (alpha == 0xFF) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 0xFF;
        } else {
            BlendPixel(from, to, weight);
        }
    }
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
        BlendRow(PixelAt(source, overlap.sourceX, overlap.sourceY + row),
                 PixelAt(destination, overlap.left, overlap.top + row),
                 overlap.width,
                 alpha);
    }
    UnlockBoth(source, destination);
    return true;
}
