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

#include <cstring>

static bool FourBytePixels(const SDL_Surface* source, const SDL_Surface* destination)
{
    return SamePixels(source, destination) && source->format->BytesPerPixel == 4
        && source->format->Amask == 0xFF000000u;
}

// Two channels of two pixels at a time, each in 16 bits of one 64-bit
// word: no product reaches 2^16, so none carries into the next channel,
// and the shift rounds each down. Red and blue of both pixels go in one
// word, green and alpha in the other; the alpha comes out opaque.
static constexpr Uint64 kLanes = 0x00FF00FF00FF00FFull;

static Uint64 MixLanes(Uint64 from, Uint64 to, Uint64 weight)
{
    return ((from * weight + to * (256 - weight)) >> 8) & kLanes;
}

static Uint64 BlendPair(Uint64 from, Uint64 to, Uint64 weight)
{
    const Uint64 outer = MixLanes(from & kLanes, to & kLanes, weight);
    const Uint64 inner = MixLanes((from >> 8) & kLanes, (to >> 8) & kLanes, weight) << 8;
    return outer | inner | 0xFF000000FF000000ull;
}

static bool Shown(Uint32 pixel)
{
    return (pixel >> 24) != 0;
}

// One pixel, as half of a pair whose other half is left as it is.
static void BlendOne(const Uint32* from, Uint32* to, Uint64 weight)
{
    if (Shown(*from)) {
        *to = static_cast<Uint32>(BlendPair(*from, *to, weight));
    }
}

// Whole pairs of shown pixels in one step; a pair with a transparent
// pixel, and the odd pixel at the row's end, one by one.
static void BlendRow(const Uint32* from, Uint32* to, int width, Uint64 weight)
{
    int column = 0;
    for (; column + 1 < width; column += 2) {
        if (Shown(from[column]) && Shown(from[column + 1])) {
            Uint64 pair;
            Uint64 under;
            std::memcpy(&pair, from + column, sizeof pair);
            std::memcpy(&under, to + column, sizeof under);
            pair = BlendPair(pair, under, weight);
            std::memcpy(to + column, &pair, sizeof pair);
        } else {
            BlendOne(from + column, to + column, weight);
            BlendOne(from + column + 1, to + column + 1, weight);
        }
    }
    if (column < width) {
        BlendOne(from + column, to + column, weight);
    }
}

// At full alpha the shown pixels are copied, made opaque.
static void CoverRow(const Uint32* from, Uint32* to, int width)
{
    for (int column = 0; column < width; ++column) {
        if (Shown(from[column])) {
            to[column] = from[column] | 0xFF000000u;
        }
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
        const Uint32* from = RowAt(source, overlap.sourceX, overlap.sourceY + row);
        Uint32* to = RowAt(destination, overlap.left, overlap.top + row);
        if (alpha == 0xFF) {
            CoverRow(from, to, overlap.width);
        } else {
            BlendRow(from, to, overlap.width, alpha + 1u);
        }
    }
    UnlockBoth(source, destination);
    return true;
}
