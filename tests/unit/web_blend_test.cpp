// The browser's blend (blend_web.cpp), built here for the desktop, against
// the canvas's weights pixel by pixel: pairs of pixels, odd ends, clipped
// edges and transparent pixels anywhere in a pair.
#include <gtest/gtest.h>

#include <vector>

#include "platform/blend.h"

namespace {

// The page's pixel layout: red, green, blue and alpha bytes, alpha on top.
SDL_Surface* pageSurface(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u);
}

Uint32& pixel(SDL_Surface* surface, int x, int y)
{
    return static_cast<Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
}

// Every channel a function of its place; every third source pixel is
// transparent, so that a pair holds one at either side.
void fill(SDL_Surface* surface, Uint32 seed, bool withHoles)
{
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            Uint32 value = (Uint32(x) * 7919u + Uint32(y) * 104729u + seed) * 2654435761u;
            const bool hole = withHoles && (x + 2 * y) % 3 == 0;
            pixel(surface, x, y) = hole ? value & 0x00FFFFFFu : value | 0xFF000000u;
        }
    }
}

// Chromium's drawImage at globalAlpha = alpha / 255, channel by channel.
Uint32 canvasBlend(Uint32 from, Uint32 to, Uint8 alpha)
{
    if ((from >> 24) == 0 || alpha == 0) {
        return to;
    }
    Uint32 out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const Uint32 a = (from >> shift) & 0xFF;
        const Uint32 b = (to >> shift) & 0xFF;
        out |= ((a * (alpha + 1u) + b * (255u - alpha)) >> 8) << shift;
    }
    return out;
}

struct Case {
    int width;
    int x;
    Uint8 alpha;
};

TEST(WebBlend, GivesTheCanvasWeightsForEveryPixelAPairOrAnOddEnd)
{
    const Case cases[] = {
        {1, 0, 128},
        {2, 0, 1},
        {5, 0, 254},
        {8, 3, 77},
        {7, -2, 200},
        {9, 12, 128},
        {6, 1, 255},
        {4, 2, 0},
        {640, 0, 14},
        {13, -13, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "width " << c.width << " at x " << c.x << ", alpha " << int(c.alpha));
        SDL_Surface* source = pageSurface(c.width, 3);
        SDL_Surface* screen = pageSurface(20 + c.width, 4);
        fill(source, 1, true);
        fill(screen, 2, false);
        std::vector<Uint32> want;
        for (int y = 0; y < screen->h; ++y) {
            for (int x = 0; x < screen->w; ++x) {
                const int sx = x - c.x;
                const bool over = sx >= 0 && sx < source->w && y < source->h;
                want.push_back(over
                                   ? canvasBlend(pixel(source, sx, y), pixel(screen, x, y), c.alpha)
                                   : pixel(screen, x, y));
            }
        }
        ASSERT_TRUE(BlendOver(source, screen, c.x, 0, c.alpha));
        for (int y = 0; y < screen->h; ++y) {
            for (int x = 0; x < screen->w; ++x) {
                ASSERT_EQ(pixel(screen, x, y), want[size_t(y * screen->w + x)])
                    << "at (" << x << ", " << y << ")";
            }
        }
        SDL_FreeSurface(source);
        SDL_FreeSurface(screen);
    }
}

}  // namespace
