// The opaque copy against SDL's own blit, byte for byte: alone, at every
// kind of clipping, and in whole playfield frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/screens.h"
#include "headless.h"
#include "platform/opaque_copy.h"
#include "util/util.h"

namespace {

using OpaqueCopy = Headless;

// Every byte a function of its place, the padding byte of 32-bit pixels
// included, so that any pixel or byte from the wrong place shows.
void fillPattern(SDL_Surface* surface, uint32_t seed)
{
    // SDL lets a surface's pixels be touched directly only between lock and unlock, if the surface
    // needs locking.
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        Uint8* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
        // Runs over the pixels' bytes only, not the rest of the pitch; bytesOf stops at the same
        // place, so row-end padding never enters a comparison.
        for (int i = 0; i < surface->w * surface->format->BytesPerPixel; ++i) {
            // The product wraps modulo 2^32 and its top byte is kept: at x 0, y 0 with seed 1 it
            // is 2654435761 >> 24 = 158, with seed 0 it is 0.
            row[i] = Uint8((uint32_t(i) * 7u + uint32_t(y) * 131u + seed) * 2654435761u >> 24);
        }
    }
    SDL_UnlockSurface(surface);
}

// A sprite in the display's pixel format, which needs a video mode to be set. The caller frees it.
SDL_Surface* patternedSprite(int w, int h, uint32_t seed)
{
    SDL_Surface* made = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_Surface* sprite = SDL_DisplayFormat(made);
    SDL_FreeSurface(made);
    // Filled after the conversion, so that the padding bytes hold the pattern too and not what the
    // conversion wrote.
    fillPattern(sprite, seed);
    return sprite;
}

std::vector<Uint8> bytesOf(SDL_Surface* surface)
{
    std::vector<Uint8> bytes;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        bytes.insert(bytes.end(), row, row + surface->w * surface->format->BytesPerPixel);
    }
    SDL_UnlockSurface(surface);
    return bytes;
}

// With the alpha flag off the blit is a plain copy. SDL writes the clipped rectangle back into the
// one it is given, hence a local one.
void sdlBlit(SDL_Surface* source, SDL_Surface* destination, int x, int y)
{
    SDL_SetAlpha(source, 0, SDL_ALPHA_OPAQUE);
    SDL_Rect where = {Sint16(x), Sint16(y), 0, 0};
    SDL_UpperBlit(source, nullptr, destination, &where);
}

TEST_F(OpaqueCopy, GivesTheBytesOfSdlsBlitWhereverTheSpriteLands)
{
    const struct {
        const char* name;
        int w, h, x, y;
        SDL_Rect clip;  // w = 0: the whole screen
    } cases[] = {
        {"inside, x divisible by four", 36, 28, 100, 100, {}},
        {"inside, x odd", 36, 28, 101, 77, {}},
        {"one column wide", 1, 28, 3, 5, {}},
        {"clipped at the left", 36, 28, -20, 10, {}},
        {"clipped at the right", 40, 32, 620, 50, {}},
        {"clipped at the top", 4, 12, 50, -10, {}},
        {"clipped at the bottom", 40, 32, 300, 470, {}},
        {"clipped at a corner", 36, 28, -5, -5, {}},
        {"the whole screen", 640, 480, 0, 0, {}},
        {"larger than the screen", 700, 500, -30, -10, {}},
        {"wholly right of the screen", 36, 28, 640, 0, {}},
        {"wholly below the screen", 36, 28, 0, 480, {}},
        {"far above and left", 36, 28, -1000, -1000, {}},
        {"a clip rectangle of its own", 36, 28, 95, 95, {100, 100, 20, 20}},
        {"outside a clip rectangle", 36, 28, 10, 10, {100, 100, 20, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* sprite = patternedSprite(c.w, c.h, 5);
        // An empty clip leaves the whole screen open, because each case resets the clip rectangle
        // at its end.
        if (c.clip.w != 0) {
            SDL_Rect clip = c.clip;
            SDL_SetClipRect(game.screen, &clip);
        }
        // The fill ignores the clip rectangle, so a write outside it shows as a changed byte.
        fillPattern(game.screen, 9);
        sdlBlit(sprite, game.screen, c.x, c.y);
        const std::vector<Uint8> expected = bytesOf(game.screen);

        // The same seed restores the same background; without it the first blit's result would
        // still be there and a copy that did nothing would pass.
        fillPattern(game.screen, 9);
        SDL_SetAlpha(sprite, 0, SDL_ALPHA_OPAQUE);
        // True is expected even where nothing of the sprite is visible: the copy counts as done,
        // with no byte changed.
        EXPECT_TRUE(CopyOpaque(sprite, game.screen, c.x, c.y));
        EXPECT_TRUE(bytesOf(game.screen) == expected);
        SDL_SetClipRect(game.screen, nullptr);
        SDL_FreeSurface(sprite);
    }
}

// A refusal must return false and leave the destination as it was, so that the caller can still
// hand the sprite to SDL.
TEST_F(OpaqueCopy, LeavesToSdlWhatIsMoreThanACopy)
{
    SDL_Surface* keyed = patternedSprite(36, 28, 1);
    SDL_SetColorKey(keyed, SDL_SRCCOLORKEY, 0);
    SDL_Surface* blended = patternedSprite(36, 28, 2);
    SDL_SetAlpha(blended, SDL_SRCALPHA, 128);
    SDL_Surface* sixteenBits
        = SDL_CreateRGBSurface(SDL_SWSURFACE, 36, 28, 16, 0xF800, 0x7E0, 0x1F, 0);
    SDL_Surface* paletted = SDL_CreateRGBSurface(SDL_SWSURFACE, 36, 28, 8, 0, 0, 0, 0);
    SDL_Surface* withAlpha
        = SDL_CreateRGBSurface(SDL_SWSURFACE, 36, 28, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    // Blending is off here, so the alpha mask in the format is what remains to refuse.
    SDL_SetAlpha(withAlpha, 0, SDL_ALPHA_OPAQUE);
    const struct {
        const char* name;
        SDL_Surface* source;
    } cases[] = {
        {"colour key", keyed},
        {"surface alpha", blended},
        {"another depth", sixteenBits},
        {"a palette", paletted},
        {"an alpha channel", withAlpha},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillPattern(game.screen, 3);
        const std::vector<Uint8> before = bytesOf(game.screen);
        EXPECT_FALSE(CopyOpaque(c.source, game.screen, 100, 100));
        EXPECT_TRUE(bytesOf(game.screen) == before);
    }
    // A surface copied onto itself would overlap its own source, so this is refused as well.
    EXPECT_FALSE(CopyOpaque(game.screen, game.screen, 10, 10));
    for (const auto& c : cases) {
        SDL_FreeSurface(c.source);
    }
}

// The layers of a playfield frame, each through SDL's blit.
void sdlPlayfield(Game& game)
{
    auto layer = [&](SDL_Surface* sprite, const Object* objects, int count) {
        for (int i = 0; i < count; ++i) {
            SDL_SetAlpha(sprite, 0, SDL_ALPHA_OPAQUE);
            SDL_Rect where = {Sint16(objects[i].x), Sint16(objects[i].y), 0, 0};
            // A place that does not fit in 16 bits is skipped: a missile fallen to y 65636 would
            // otherwise wrap to 100 and appear on the screen.
            if (objects[i].x == where.x && objects[i].y == where.y) {
                SDL_UpperBlit(sprite, nullptr, game.screen, &where);
            }
        }
    };
    // Later layers cover earlier ones, so this order decides the bytes wherever sprites overlap.
    sdlBlit(img_background, game.screen, 0, 0);
    layer(img_player, &game.player, 1);
    layer(img_enemy, game.enemies, kEnemies);
    layer(img_missile, game.playerMissiles, kMissiles);
    layer(img_enemyMissile, game.enemyMissiles, kMissiles);
    SDL_SetAlpha(game.scoreText, 0, SDL_ALPHA_OPAQUE);
    SDL_Rect where = {20, 0, 0, 0};
    SDL_UpperBlit(game.scoreText, nullptr, game.screen, &where);
}

TEST_F(OpaqueCopy, PlayfieldFramesAreThoseOfSdlsBlits)
{
    SDL_Surface** slots[]
        = {&img_background, &img_player, &img_enemy, &img_missile, &img_enemyMissile};
    const int sizes[][2] = {{640, 480}, {40, 32}, {36, 28}, {4, 12}, {6, 10}};
    // Sizes go by slot, and the seeds 1, 12, 23, 34 and 45 give each image its own pattern, so
    // that a mixed-up sprite shows.
    for (int i = 0; i < 5; ++i) {
        SDL_FreeSurface(*slots[i]);
        *slots[i] = patternedSprite(sizes[i][0], sizes[i][1], 11u * i + 1);
    }
    startGame(game);
    setKey(SDLK_SPACE, true);
    // Holding C keeps contact from ending the game during the 600 frames.
    setKey(SDLK_c, true);
    int compared = 0;
    for (int frame = 0; frame < 600; ++frame) {
        // The ship goes left for frames 0 to 59, right for 60 to 119, and so on.
        setKey(SDLK_LEFT, (frame / 60) % 2 == 0);
        setKey(SDLK_RIGHT, (frame / 60) % 2 == 1);
        updatePlaying(game);
        // startGame sets the fade to 0, and frames before it reaches 255 are not compared. After
        // that every fiftieth is.
        if (game.fade < 255 || frame % 50 != 0) {
            continue;
        }
        drawPlayfield(game);
        const std::vector<Uint8> drawn = bytesOf(game.screen);
        // Repaints the same screen, which is why the game's own frame was copied out first.
        sdlPlayfield(game);
        ASSERT_TRUE(bytesOf(game.screen) == drawn) << "frame " << frame;
        ++compared;
    }
    // Of the 12 frames divisible by 50, at least half must have been compared, or the test could
    // pass on an unfinished fade.
    EXPECT_GE(compared, 6);
}

}  // namespace
