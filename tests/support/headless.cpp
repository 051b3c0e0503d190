// The headless fixture: dummy-driver screen, synthetic sprites, real font.
#include "headless.h"

#include <cstdlib>
#include <cstring>

#include "game/font.h"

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
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    game.screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 32, SDL_SWSURFACE);
    ASSERT_NE(game.screen, nullptr) << SDL_GetError();
    SDL_FillRect(game.screen, nullptr, 0);
    ASSERT_EQ(TTF_Init(), 0);
    game.font = openGameFont();
    ASSERT_NE(game.font, nullptr) << "no font for the score line";
    img_player = solidSprite(kPlayerSprite);
    img_enemy = solidSprite(kEnemySprite);
    img_missile = solidSprite(kMissileSprite);
    img_enemyMissile = solidSprite(kEnemyMissileSprite);
    img_background = solidSprite(kBackgroundSprite);
    img_title = solidSprite(kTitleSprite);
    createObjects(game);
    releaseAllKeys();
    std::srand(1234);
}

void Headless::TearDown()
{
    releaseAllKeys();
    releaseObjects(game);
    for (SDL_Surface** slot : {&img_player,
                               &img_enemy,
                               &img_missile,
                               &img_enemyMissile,
                               &img_background,
                               &img_title,
                               &game.scoreText,
                               &game.gameOverText}) {
        if (*slot != nullptr) {
            SDL_FreeSurface(*slot);
            *slot = nullptr;
        }
    }
    if (game.font != nullptr) {
        TTF_CloseFont(game.font);
    }
    TTF_Quit();
    SDL_Quit();
}

void Headless::setKey(SDLKey key, bool held)
{
    // The dummy driver makes no key events, so what is written here stays.
    SDL_GetKeyState(nullptr)[key] = held ? 1 : 0;
}

void Headless::releaseAllKeys()
{
    int count = 0;
    Uint8* keys = SDL_GetKeyState(&count);
    std::memset(keys, 0, size_t(count));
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
