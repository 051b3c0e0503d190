// A whole game on the real binary: start, fire, pause, score, game over and
// back to the title, checked by screenshots and by the settings file.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cstdio>
#include <thread>

#include "game/font.h"
#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct Area {
    int x, y, w, h;
};
// Below the score line; and the part of the title that the playfield lacks,
// its name and key list (elsewhere both show the same starfield).
constexpr Area kBelowScore = {0, 40, 640, 440};
constexpr Area kTitleText = {120, 70, 400, 340};

// Share of sampled pixels within `tolerance` per channel of the reference.
double likeness(const Screenshot& shot, const Screenshot& reference, int tolerance = 6,
                Area area = kBelowScore)
{
    int close = 0;
    int total = 0;
    for (int y = area.y; y < area.y + area.h; y += 4) {
        for (int x = area.x; x < area.x + area.w; x += 4) {
            close += Near(shot.at(x, y), reference.at(x, y), tolerance);
            ++total;
        }
    }
    return double(close) / total;
}

// Pixels in the ship's firing column that are much greener than the
// background there: the player's missiles are cyan-white.
int missilePixels(const Screenshot& shot, const Screenshot& background)
{
    int n = 0;
    for (int y = 30; y < 440; ++y) {
        for (int x = 331; x < 339; ++x) {
            n += int((shot.at(x, y) >> 8) & 0xFF) - int((background.at(x, y) >> 8) & 0xFF) > 40;
        }
    }
    return n;
}

class Play : public ::testing::Test {
protected:
    void SetUp() override
    {
        background = ReadImage(fs::path(TOLVANE_SOURCE_DIR) / "data/art/background.png");
        title = ReadImage(fs::path(TOLVANE_SOURCE_DIR) / "data/art/title.png");
        ASSERT_EQ(background.width, 640);
        ASSERT_EQ(title.width, 640);
        game.emplace(sandbox, GameRun::Env{}, GameRun::Seeded);
        ASSERT_FALSE(game->waitForWindow().empty()) << game->standardError();
    }

    void startPlaying()
    {
        game->hold("Return");
        // A few frames, so that the playfield is what the screen shows.
        std::this_thread::sleep_for(200ms);
    }

    void quit()
    {
        game->hold("Escape");
        EXPECT_EQ(game->waitForExit(), 0);
    }

    Sandbox sandbox;
    std::optional<GameRun> game;
    Screenshot background;
    Screenshot title;
};

TEST_F(Play, EnterShowsThePlayfield)
{
    startPlaying();
    const Screenshot shot = TakeScreenshot();
    EXPECT_GT(likeness(shot, background), 0.9);
    EXPECT_GT(likeness(shot, background, 6, kTitleText), 0.9);
    EXPECT_LT(likeness(shot, title, 6, kTitleText), 0.6);
    quit();
}

TEST_F(Play, HoldingSpacePutsMissilesOnScreen)
{
    startPlaying();
    game->press("c");
    std::this_thread::sleep_for(3s);  // let the sprites fade in
    const int before = missilePixels(TakeScreenshot(), background);
    game->press("space");
    std::this_thread::sleep_for(800ms);  // a dozen shots, one every fourth frame
    const int during = missilePixels(TakeScreenshot(), background);
    game->release("space");
    game->release("c");
    EXPECT_GT(during, before + 20) << before << " before, " << during << " while firing";
    quit();
}

TEST_F(Play, PFreezesThePictureAndPAgainResumes)
{
    startPlaying();
    game->press("c");
    std::this_thread::sleep_for(1s);  // enemies in view, so that play shows as motion
    game->hold("p");
    std::this_thread::sleep_for(200ms);  // the last frame before the pause presented
    const Screenshot first = TakeScreenshot();
    std::this_thread::sleep_for(700ms);  // forty frames of play, were it not paused
    const Screenshot second = TakeScreenshot();
    EXPECT_TRUE(first.rgb == second.rgb) << "the picture moved during the pause";
    game->hold("p");
    std::this_thread::sleep_for(500ms);  // thirty frames of play
    const Screenshot resumed = TakeScreenshot();
    EXPECT_FALSE(resumed.rgb == second.rgb) << "play did not resume";
    game->release("c");
    quit();
}

int savedHighScore(const Sandbox& sandbox)
{
    const std::optional<std::string> saved = sandbox.readSettings();
    int fullscreen = -1, spare = -1, high = -1;
    if (!saved || std::sscanf(saved->c_str(), "%d %d %d", &fullscreen, &spare, &high) != 3) {
        return -1;
    }
    return high;
}

TEST_F(Play, ShootingScoresAndTheScoreReachesTheSettingsFile)
{
    startPlaying();
    game->press("c");
    game->press("space");
    // Sweep the ship to and fro under the wandering enemies.
    for (const char* direction : {"Right", "Left", "Right", "Left"}) {
        game->hold(direction, 2.5);
    }
    game->release("space");
    game->release("c");
    quit();
    EXPECT_GT(savedHighScore(sandbox), 0);
}

// The score line as the game renders it (white glyphs on colour key 0):
// whether each pixel of the text's box is a glyph pixel.
struct TextMask {
    int w = 0, h = 0;
    std::vector<bool> glyph;
};

TextMask renderScoreLine(int score, int high)
{
    char line[64];
    std::snprintf(line, sizeof line, "Score: %07d          High Score: %07d", score, high);
    TextMask mask;
    if (TTF_Init() == -1) {
        return mask;
    }
    TTF_Font* font = openGameFont();
    if (font != nullptr) {
        SDL_Surface* text = TTF_RenderText_Solid(font, line, SDL_Color{255, 255, 255, 0});
        if (text != nullptr) {
            mask.w = text->w;
            mask.h = text->h;
            for (int y = 0; y < text->h; ++y) {
                for (int x = 0; x < text->w; ++x) {
                    mask.glyph.push_back(
                        static_cast<const Uint8*>(text->pixels)[y * text->pitch + x] != 0);
                }
            }
            SDL_FreeSurface(text);
        }
        TTF_CloseFont(font);
    }
    TTF_Quit();
    return mask;
}

// The screen at (20, 0) is white exactly where that line has glyphs. The
// title's top strip holds no pure white of its own.
bool showsScoreLine(const Screenshot& shot, int score, int high)
{
    const TextMask mask = renderScoreLine(score, high);
    if (mask.glyph.empty() || 20 + mask.w > shot.width) {
        return false;
    }
    for (int y = 0; y < mask.h; ++y) {
        for (int x = 0; x < mask.w; ++x) {
            if (mask.glyph[size_t(y) * mask.w + x] != (shot.at(20 + x, y) == 0xFFFFFF)) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(Play, GameOverShowsItsTextAndOnePressOfEnterShowsTheTitleWithTheScore)
{
    startPlaying();
    // Long enough, untouchable, for everything to fade in fully; shoot meanwhile.
    game->press("c");
    game->press("space");
    game->hold("Left", 2.0);
    game->hold("Right", 2.5);
    TakeScreenshot().savePng(ShotsFolder() / "play.png");
    game->release("space");
    game->release("c");

    Screenshot shot = WaitForGameOver();
    ASSERT_TRUE(ShowsGameOver(shot)) << "no GAME OVER within a minute";
    shot.savePng(ShotsFolder() / "gameover.png");

    // An ordinary press lasts several frames: it must show the title, and
    // the title must stay until the next press.
    game->hold("Return", 0.12);
    bool onTitle = false;
    for (int i = 0; i < 40 && !onTitle; ++i) {
        std::this_thread::sleep_for(100ms);
        shot = TakeScreenshot();
        onTitle = likeness(shot, title, 40, kTitleText) > 0.9;
    }
    ASSERT_TRUE(onTitle) << "one press of Enter did not show the title";
    // After a short game the title goes on fading in from where play left
    // the fade; at full strength it stops changing.
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(500ms);
        const Screenshot next = TakeScreenshot();
        const bool still = next.rgb == shot.rgb;
        shot = next;
        if (still) {
            break;
        }
    }
    std::this_thread::sleep_for(1s);  // some twenty title frames
    EXPECT_TRUE(TakeScreenshot().rgb == shot.rgb) << "the title did not stay";
    shot.savePng(ShotsFolder() / "title.png");

    game->hold("Return", 0.12);
    double playfield = 0;
    for (int i = 0; i < 30 && playfield <= 0.9; ++i) {
        playfield = likeness(TakeScreenshot(), background, 6, kTitleText);
    }
    EXPECT_GT(playfield, 0.9) << "a second press started no game";
    quit();

    const int high = savedHighScore(sandbox);
    ASSERT_GE(high, 0);
    int shown = -1;
    for (int score = 0; score <= high && shown < 0; ++score) {
        if (showsScoreLine(shot, score, high)) {
            shown = score;
        }
    }
    ASSERT_GE(shown, 0) << "no score line with high score " << high;
    EXPECT_EQ(shown, high) << "the title shows the finished game's score";
}

}  // namespace
}  // namespace e2e
