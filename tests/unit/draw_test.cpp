// Blits by pixel on a real (dummy-driver) screen: alpha, clipping, text,
// and the layers of the playfield, title and game-over frames.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "headless.h"
#include "util/util.h"

namespace {

using Draw = Headless;

// Largest gap between two colours over red, green and blue, taken one byte at a time; the top byte
// is ignored. 0x102030 against 0x112530 gives gaps of 1, 5 and 0, so 5.
int channelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift : {16, 8, 0}) {
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
    return worst;
}

// The colour expected when `over` is blended on `under`: each channel is (o * alpha + u * (255 -
// alpha)) / 255, rounded down. Alpha 255 gives `over`, 0 gives `under`, and 0xFF on 0 at 128 gives
// 128. A blitter may round otherwise, so callers compare through channelDistance with a small
// allowance.
uint32_t mix(uint32_t over, uint32_t under, int alpha)
{
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int o = (over >> shift) & 0xFF;
        const int u = (under >> shift) & 0xFF;
        out |= uint32_t((o * alpha + u * (255 - alpha)) / 255) << shift;
    }
    return out;
}

TEST_F(Draw, AlphaBlendsTheWholeSurface)
{
    const uint32_t enemy = rgbOf(kEnemySprite);
    DrawSurface(100, 100, img_enemy, game.screen, 255);
    EXPECT_EQ(pixel(100, 100), enemy);
    EXPECT_EQ(pixel(135, 127), enemy);
    // The sprite is 36 wide: placed at x = 100 it covers columns 100 to 135, so 136 is the first
    // one still black.
    EXPECT_EQ(pixel(136, 100), 0u);

    // Half strength over black, so the expected colour is about half of each channel.
    DrawSurface(300, 100, img_enemy, game.screen, 128);
    EXPECT_LE(channelDistance(pixel(310, 110), mix(enemy, 0, 128)), 2);

    // Only the low eight bits count: 256 is 0, invisible, and 0 too.
    DrawSurface(400, 100, img_enemy, game.screen, 256);
    DrawSurface(500, 100, img_enemy, game.screen, 0);
    EXPECT_EQ(pixel(410, 110), 0u);
    EXPECT_EQ(pixel(510, 110), 0u);
}

TEST_F(Draw, ClipsAtTheScreenEdgesAndSkipsWhatCannotBePlaced)
{
    const uint32_t enemy = rgbOf(kEnemySprite);
    // Twenty columns fall off the left edge; the other 16 land on x = 0 to 15.
    DrawSurface(-20, 10, img_enemy, game.screen, 255);
    EXPECT_EQ(pixel(0, 10), enemy);
    EXPECT_EQ(pixel(15, 10), enemy);
    EXPECT_EQ(pixel(16, 10), 0u);

    // Column 640 is the first past the right edge of a 640 wide screen.
    DrawSurface(640, 50, img_enemy, game.screen, 255);
    // SDL 1.2 keeps a rectangle's x and y in 16 bits, so 65736 would be cut to 200 and the sprite
    // would show up in view.
    DrawSurface(100, 65536 + 200, img_enemy, game.screen, 255);  // would wrap to y = 200
    DrawSurface(65536 + 100, 300, img_enemy, game.screen, 255);  // would wrap to x = 100
    DrawSurface(10, 10, nullptr, game.screen, 255);
    // Rows from 40 down lie below the sprite clipped at y = 10, so every pixel sampled there must
    // be black. Steps of 4 are fine enough to hit a sprite that wrapped into view.
    for (int x = 0; x < 640; x += 4) {
        for (int y = 40; y < 480; y += 4) {
            ASSERT_EQ(pixel(x, y), 0u) << x << ',' << y;
        }
    }
}

// A sprite wholly off the screen draws nothing, yet its alpha is set all
// the same and stays for the surface's later blits; one pixel in, it draws.
TEST_F(Draw, ASpriteOffTheScreenDrawsNothingButKeepsItsAlpha)
{
    const uint32_t enemy = rgbOf(kEnemySprite);
    const int w = kEnemySprite.w, h = kEnemySprite.h;
    const struct {
        int x, y;
        int shownX, shownY;  // a pixel it covers, or -1
        // Also the number of pixels that must stop being black: at x = 639 or -w + 1 one column
        // shows, hence h; at y = 479 or -h + 1 one row shows, hence w.
        int drawn;           // pixels it covers
    } cases[] = {
        {640, 50, -1, -1, 0},
        {-w, 50, -1, -1, 0},
        {50, 480, -1, -1, 0},
        {50, -h, -1, -1, 0},
        {639, 50, 639, 50, h},
        {-w + 1, 50, 0, 50, h},
        {50, 479, 50, 479, w},
        {50, -h + 1, 50, 0, w},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Black again, so that the count below sees this case's blit alone.
        SDL_FillRect(game.screen, nullptr, 0);
        DrawSurface(c.x, c.y, img_enemy, game.screen, 100);
        // Counts the pixels still black. At alpha 100 a covered pixel is dimmed but not black, so
        // each one lowers the count by one.
        EXPECT_EQ(countPixels(0, 0, 0, 640, 480), 640 * 480 - c.drawn);
        if (c.shownX >= 0) {
            EXPECT_LE(channelDistance(pixel(c.shownX, c.shownY), mix(enemy, 0, 100)), 2);
        }
        // The second blit goes straight to SDL and sets no alpha itself, so what it shows is the
        // alpha DrawSurface left on the surface, even when that call drew nothing.
        SDL_FillRect(game.screen, nullptr, 0);
        SDL_Rect where{300, 300, 0, 0};
        SDL_UpperBlit(img_enemy, nullptr, game.screen, &where);
        EXPECT_LE(channelDistance(pixel(310, 310), mix(enemy, 0, 100)), 2) << "alpha not kept";
    }
}

TEST_F(Draw, OpaqueTextLandsOnTheScreen)
{
    // Solid rendering has no smoothed edges, so glyph pixels carry the exact text colour and can
    // be counted as pure white.
    SDL_Surface* text = TTF_RenderText_Solid(game.font, "GAME OVER", game.textColour);
    ASSERT_NE(text, nullptr);
    DrawSurface(100, 100, text, game.screen, 255);
    const int white = countPixels(0xFFFFFF, 100, 100, text->w, text->h);
    EXPECT_GT(white, 100);
    // The colour key keeps the box around the glyphs transparent.
    EXPECT_EQ(pixel(100, 100), 0u);
    // TTF_RenderText_Solid hands its surface to the caller, so the test frees it.
    SDL_FreeSurface(text);
}

TEST_F(Draw, FirstPlayingFrameShowsTheBackgroundAlone)
{
    startGame(game);
    updatePlaying(game);
    // Wholly on screen whatever the seed drew for it.
    Object& enemy = game.enemies[0];
    // Placed after updatePlaying and before the drawing, so the position set here is the one
    // drawn.
    enemy.SetPos(300, 200);
    drawPlayfield(game);
    ASSERT_EQ(game.fade, 1);
    const uint32_t background = rgbOf(kBackgroundSprite);
    // At a fade of 1 a sprite moves a channel by at most 255 / 255 = 1, hence the allowance of 1.
    EXPECT_LE(channelDistance(pixel(game.player.x + 5, game.player.y + 5), background), 1);
    EXPECT_LE(channelDistance(pixel(enemy.x + 1, enemy.y + 1), background), 1);
    EXPECT_EQ(pixel(600, 300), background);
}

TEST_F(Draw, PlayfieldLayersSpritesAtTheFadesAlpha)
{
    startGame(game);
    for (int i = 0; i < kEnemies; ++i) {
        // Steps of 40 keep the 36 wide enemies apart. Enemy 1 covers x = 40 to 75, so the pixel
        // read at (45, 110) is its own.
        game.enemies[i].SetPos(40 * i, 100);
        game.enemies[i].SetVel(0, 0);
    }
    // The missiles stand well apart, at x = 500 and 550, so each sampled pixel can belong to only
    // one of them.
    game.playerMissiles[0].SetPos(500, 300);
    game.enemyMissiles[0].SetPos(550, 300);
    game.fade = 128;
    drawPlayfield(game);
    const uint32_t background = rgbOf(kBackgroundSprite);
    EXPECT_LE(channelDistance(pixel(game.player.x + 3, game.player.y + 3),
                              mix(rgbOf(kPlayerSprite), background, 128)),
              2);
    EXPECT_LE(channelDistance(pixel(45, 110), mix(rgbOf(kEnemySprite), background, 128)), 2);
    EXPECT_LE(channelDistance(pixel(501, 305), mix(rgbOf(kMissileSprite), background, 128)), 2);
    EXPECT_LE(channelDistance(pixel(555, 305), mix(rgbOf(kEnemyMissileSprite), background, 128)),
              2);

    // Drawn again over the half-faded frame: exact colours now show that nothing of the earlier
    // picture shines through.
    game.fade = 255;
    drawPlayfield(game);
    EXPECT_EQ(pixel(game.player.x + 3, game.player.y + 3), rgbOf(kPlayerSprite));
    EXPECT_EQ(pixel(45, 110), rgbOf(kEnemySprite));
    EXPECT_EQ(pixel(501, 305), rgbOf(kMissileSprite));
    // Enemy missiles are drawn with their own image (6 wide), not the player's.
    EXPECT_EQ(pixel(555, 305), rgbOf(kEnemyMissileSprite));
    // The score line at (20, 0) comes last, in white.
    EXPECT_GT(countPixels(0xFFFFFF, 20, 0, 600, 30), 200);
}

TEST_F(Draw, FreeMissilesFarBelowNeverWrapIntoView)
{
    startGame(game);
    // At full strength a missile that wrapped would differ plainly from the background. Cut to 16
    // bits, the two rows would be 200 and 250, just above the pixels read below.
    game.fade = 255;
    game.playerMissiles[0].SetPos(300, 65536 + 200);
    game.enemyMissiles[0].SetPos(300, 65536 + 250);
    drawPlayfield(game);
    EXPECT_EQ(pixel(301, 205), rgbOf(kBackgroundSprite));
    EXPECT_EQ(pixel(301, 255), rgbOf(kBackgroundSprite));
}

TEST_F(Draw, TitleFadesInOverWhatTheScreenHolds)
{
    const uint32_t title = rgbOf(kTitleSprite);
    titleFrame(game);
    ASSERT_EQ(game.fade, 1);
    const uint32_t first = pixel(320, 300);
    EXPECT_LE(channelDistance(first, 0), 1);  // black to the eye
    for (int i = 0; i < 20; ++i) {
        titleFrame(game);
    }
    const uint32_t later = pixel(320, 300);
    // Only red is compared: it must have grown since the first frame, yet stay short of the
    // sprite's own, since the fade is not over.
    EXPECT_GT((later >> 16) & 0xFF, (first >> 16) & 0xFF);
    EXPECT_LT((later >> 16) & 0xFF, (title >> 16) & 0xFF);
    EXPECT_EQ(game.state, Title);
    EXPECT_EQ(game.scoreLine, "Score: 0000000          High Score: 0000000");
}

TEST_F(Draw, TitleAtFullStrengthShowsTheLastScores)
{
    // One step short of full, so a single frame reaches 255 and the title must hide whatever lay
    // beneath it.
    game.fade = 254;
    game.score = 12;
    game.highScore = 340;
    titleFrame(game);
    EXPECT_EQ(game.fade, 255);
    EXPECT_EQ(pixel(320, 300), rgbOf(kTitleSprite));
    EXPECT_EQ(game.scoreLine, "Score: 0000012          High Score: 0000340");
    EXPECT_GT(countPixels(0xFFFFFF, 20, 0, 600, 30), 200);
    // The fade must stop at 255: DrawSurface takes the low eight bits of its alpha, so 256 would
    // make the title vanish.
    titleFrame(game);
    EXPECT_EQ(game.fade, 255);
}

TEST_F(Draw, GameOverWritesItsTextOverTheLastFrame)
{
    startGame(game);
    game.fade = 255;
    // Leaves an opaque playfield on the screen. The pixel at (100, 300), away from the text, must
    // still show it after gameOverFrame, which therefore may not clear the screen.
    drawPlayfield(game);
    game.state = GameOver;
    gameOverFrame(game);
    EXPECT_GT(countPixels(0xFFFFFF, 260, 210, 140, 30), 100);
    EXPECT_EQ(game.state, GameOver);
    EXPECT_EQ(pixel(100, 300), rgbOf(kBackgroundSprite));

    // The same frame function also reads the start key, so a press takes the game back to the
    // title.
    setKey(SDLK_1, true);
    gameOverFrame(game);
    EXPECT_EQ(game.state, Title);
}

}  // namespace
