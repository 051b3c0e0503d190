// The headless fixture: dummy-driver screen, synthetic sprites, real font.
#include "headless.h"

#include <cstdlib>
#include <cstring>

static SDL_Surface* solidSprite(const SpriteFill& fill)
{
    SDL_Surface* made
        = SDL_CreateRGBSurface(SDL_SWSURFACE, fill.w, fill.h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_FillRect(made, nullptr, SDL_MapRGB(made->format, fill.r, fill.g, fill.b));
    SDL_Surface* converted = SDL_DisplayFormat(made);
    SDL_FreeSurface(made);
    return converted;
}

uint32_t rgbOf(const SpriteFill& sprite)
{
    return uint32_t(sprite.r) << 16 | uint32_t(sprite.g) << 8 | sprite.b;
}

void Headless::SetUp()
{
    ASSERT_TRUE(openHeadlessScreen(game)) << "no dummy screen or no font: " << SDL_GetError();
    const struct {
        SDL_Surface** slot;
        const SpriteFill& fill;
    } sprites[] = {
        {&img_player, kPlayerSprite},
        {&img_enemy, kEnemySprite},
        {&img_missile, kMissileSprite},
        {&img_enemyMissile, kEnemyMissileSprite},
        {&img_background, kBackgroundSprite},
        {&img_title, kTitleSprite},
    };
    for (const auto& sprite : sprites) {
        *sprite.slot = solidSprite(sprite.fill);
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
