// A long headless run of the real rules and drawing with pseudo-random held
// keys, game after game, checking that the run stays consistent.
// Usage: soak FRAMES [--memory]   (--memory: peak memory must stay flat)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "game/screens.h"
#include "rig.h"

namespace {

// Plays the real rules for a given number of frames under pseudo-random keys and counts every
// broken rule rather than stopping at the first. On every 40th frame main picks new held keys; in
// each frame it notes the scores, runs updatePlaying and lets checkFrame compare. check gathers
// the outcome in one counter, which decides the exit code. Peak memory comes from the VmHWM line
// of the process status, or is -1 where that line cannot be read.
long peakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // The six characters of "VmHWM:" are skipped; strtol passes over the blanks after them
            // and stops at the unit.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// The keys' own generator, apart from the game's rand().
struct KeyDice {
    uint32_t state = 12345;
    bool roll(uint32_t oneIn)
    {
        // Unsigned arithmetic wraps at 32 bits, as this generator needs. The low bits of such a
        // sequence repeat quickly, so the draw uses the upper 16: roll(3) is true about one time
        // in three.
        state = state * 1103515245u + 12345u;
        return (state >> 16) % oneIn == 0;
    }
};

void holdRandomKeys(KeyDice& dice)
{
    setKey(SDLK_LEFT, dice.roll(3));
    setKey(SDLK_RIGHT, dice.roll(3));
    setKey(SDLK_4, dice.roll(8));
    setKey(SDLK_6, dice.roll(8));
    setKey(SDLK_SPACE, dice.roll(2));
    setKey(SDLK_5, dice.roll(6));
    setKey(SDLK_c, dice.roll(2));
}

int failures = 0;

void check(bool ok, long frame, const char* what)
{
    // The counter rises only on a failure, because && skips it otherwise; after ten messages,
    // failures still count but print nothing.
    if (!ok && failures++ < 10) {
        std::fprintf(stderr, "frame %ld: %s\n", frame, what);
    }
}

void checkFrame(const Game& game, long frame, int32_t scoreBefore, int32_t highBefore)
{
    check(game.score >= scoreBefore, frame, "score went down during a game");
    check(game.highScore >= highBefore, frame, "high score went down");
    check(game.highScore >= game.score, frame, "high score below the score");
    check(game.fade >= 0 && game.fade <= 255, frame, "fade out of range");
    check(game.player.x >= 3 && game.player.x + game.player.GetWidth() <= kScreenWidth,
          frame,
          "player off the screen");
    for (int k = 0; k < kMissiles; ++k) {
        check(game.playerMissiles[k].y >= 0 && game.enemyMissiles[k].y >= 0,
              frame,
              "a missile above the top edge");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 300000;
    const bool checkMemory = argc > 2 && std::strcmp(argv[2], "--memory") == 0;
    Game game;
    if (!openHeadlessGame(game, TOLVANE_SOURCE_DIR "/data/art")) {
        std::fprintf(stderr, "soak: cannot set up: %s\n", SDL_GetError());
        return 1;
    }
    std::srand(31337);
    startGame(game);
    KeyDice dice;
    long games = 1;
    int32_t best = 0;
    long peakEarly = 0;
    long peakLate = 0;
    for (long f = 0; f < frames; ++f) {
        if (f % 40 == 0) {
            holdRandomKeys(dice);
        }
        // Taken before the update. checkFrame runs before startGame, so a new game's score is
        // never compared with the finished one's.
        const int32_t scoreBefore = game.score;
        const int32_t highBefore = game.highScore;
        updatePlaying(game);
        if (f % 10 == 0) {
            drawPlayfield(game);
        }
        checkFrame(game, f, scoreBefore, highBefore);
        best = std::max(best, game.score);
        if (game.state == GameOver) {
            gameOverFrame(game);
            startGame(game);
            ++games;
        }
        if (f == 2000) {
            peakEarly = peakMemoryKb();
        }
        if (f == 20000) {
            peakLate = peakMemoryKb();
        }
    }
    closeHeadlessGame(game);
    std::printf("soak: %ld frames, %ld games, best score %d, peak memory %ld kB at frame 2000, "
                "%ld kB at frame 20000\n",
                frames,
                games,
                best,
                peakEarly,
                peakLate);
    check(games > 1, frames, "no game ever ended");
    check(best > 0, frames, "nothing was ever hit");
    if (checkMemory) {
        // VmHWM never falls, so the difference is the growth after frame 2000, with the warm-up
        // before it left out.
        check(peakLate - peakEarly <= 1024, frames, "peak memory grew by more than 1 MB");
    }
    return failures == 0 ? 0 : 1;
}
