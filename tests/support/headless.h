// A real SDL screen on the dummy video driver, sprites of known sizes and
// colours in the image slots, the game's font, and a fresh Game record:
// enough to run the game's own frame work without a display.
#pragma once

#include <gtest/gtest.h>

#include "game/game.h"
#include "rig.h"

// Sprite sizes and colours the headless fixture puts into the slots.
struct SpriteFill {
    int w, h;
    Uint8 r, g, b;
};
inline constexpr SpriteFill kPlayerSprite = {40, 32, 0, 200, 255};
inline constexpr SpriteFill kEnemySprite = {36, 28, 220, 60, 160};
inline constexpr SpriteFill kMissileSprite = {4, 12, 200, 255, 255};
inline constexpr SpriteFill kEnemyMissileSprite = {6, 10, 255, 120, 40};
inline constexpr SpriteFill kBackgroundSprite = {640, 480, 10, 12, 30};
inline constexpr SpriteFill kTitleSprite = {640, 480, 90, 70, 20};

// The fill of each of the game's image slots, beside the colours: the
// fixture walks kImageFiles and stops every test at an image left out here,
// rather than leave its slot null (drawing nothing).
struct SlotFill {
    SDL_Surface** slot;
    SpriteFill fill;
};
inline const SlotFill kSlotFills[] = {
    {&img_player, kPlayerSprite},
    {&img_enemy, kEnemySprite},
    {&img_missile, kMissileSprite},
    {&img_enemyMissile, kEnemyMissileSprite},
    {&img_background, kBackgroundSprite},
    {&img_title, kTitleSprite},
};

class Headless : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Colour of a screen pixel as 0xRRGGBB.
    uint32_t pixel(int x, int y) const;

    // How many pixels of the rectangle have exactly this colour.
    int countPixels(uint32_t rgb, int x, int y, int w, int h) const;

    Game game;
};

uint32_t rgbOf(const SpriteFill& sprite);
