// The headless fixture: dummy-driver screen, synthetic sprites, real font.
#include "headless.h"

#include <cstdlib>
#include <cstring>

// Builds the fixture's screen, flat-coloured sprites and objects before each test, and reads the
// drawn screen back as 0xRRGGBB numbers. SetUp must open the screen first, since SDL_DisplayFormat
// converts a sprite to the format of the current screen; fillOf picks each slot's size and colour.
// A test can compare rgbOf a sprite with pixel or countPixels.
static SDL_Surface* solidSprite(const SpriteFill& fill)
{
    SDL_Surface* made
        = SDL_CreateRGBSurface(SDL_SWSURFACE, fill.w, fill.h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_FillRect(made, nullptr, SDL_MapRGB(made->format, fill.r, fill.g, fill.b));
    SDL_Surface* converted = SDL_DisplayFormat(made);
    SDL_FreeSurface(made);
    return converted;
}

static const SpriteFill* fillOf(SDL_Surface** slot)
{
    for (const SlotFill& entry : kSlotFills) {
        // Slots match by the address of the image variable, not by the surface it holds, so a slot
        // that is still null is found too.
        if (entry.slot == slot) {
            return &entry.fill;
        }
    }
    return nullptr;
}

uint32_t rgbOf(const SpriteFill& sprite)
{
    // For kPlayerSprite, 0, 200 and 255 give 0x00C8FF.
    return uint32_t(sprite.r) << 16 | uint32_t(sprite.g) << 8 | sprite.b;
}

void Headless::SetUp()
{
    ASSERT_TRUE(openHeadlessScreen(game)) << "no dummy screen or no font: " << SDL_GetError();
    for (const ImageFile& image : kImageFiles) {
        const SpriteFill* fill = fillOf(image.slot);
        ASSERT_NE(fill, nullptr) << image.name << " has no fill in tests/support/headless.h";
        *image.slot = solidSprite(*fill);
    }
    createObjects(game);
    releaseAllKeys();
    std::srand(1234);
}

void Headless::TearDown()
{
    releaseAllKeys();
    closeHeadlessGame(game);
}

uint32_t Headless::pixel(int x, int y) const
{
    SDL_Surface* s = game.screen;
    SDL_LockSurface(s);
    Uint32 value;
    // pitch is the length of a row in bytes, which may exceed the width times 4.
    std::memcpy(&value, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

int Headless::countPixels(uint32_t rgb, int x0, int y0, int w, int h) const
{
    int count = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            count += pixel(x, y) == rgb;
        }
    }
    return count;
}
