// Costs of one frame's work on SDL's dummy driver, against the copy of one
// 640 x 480 x 4-byte frame with memcpy as the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/replay.h"
#include "game/screens.h"
#include "rig.h"
#include "util/util.h"

namespace {

Game& rig()
{
    static Game game;
    return game;
}

// The real art and font, a screen, and a busy game: Space and C held for a
// few hundred frames, so missiles are in flight, falling and free.
bool setUpRig()
{
    Game& game = rig();
    if (!openHeadlessGame(game, TOLVANE_SOURCE_DIR "/data/art")) {
        return false;
    }
    std::srand(2024);
    startGame(game);
    setKey(SDLK_SPACE, true);
    setKey(SDLK_c, true);
    for (int i = 0; i < 400; ++i) {
        setKey(SDLK_RIGHT, (i / 100) % 2 == 0);
        setKey(SDLK_LEFT, (i / 100) % 2 == 1);
        updatePlaying(game);
    }
    return true;
}

void MemcpyFrame(benchmark::State& state)
{
    std::vector<uint8_t> from(kScreenWidth * kScreenHeight * 4, 7);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// The busy game as the rig left it, put back every 64 frames, so that every
// run times the same stretch of play whatever its iteration count: the whole
// record by value and the objects its arrays hold. What the record owns (the
// arrays, the screen, the font and the text surfaces) stays the live game's.
struct PlaySnapshot {
    Game record;
    std::vector<Object> enemies, playerMissiles, enemyMissiles;

    explicit PlaySnapshot(const Game& game)
        : record(game), enemies(game.enemies, game.enemies + kEnemies),
          playerMissiles(game.playerMissiles, game.playerMissiles + kMissiles),
          enemyMissiles(game.enemyMissiles, game.enemyMissiles + kMissiles)
    {
    }
    void restore(Game& game) const
    {
        Game values = record;
        values.enemies = game.enemies;
        values.playerMissiles = game.playerMissiles;
        values.enemyMissiles = game.enemyMissiles;
        values.screen = game.screen;
        values.font = game.font;
        values.scoreText = game.scoreText;
        values.gameOverText = game.gameOverText;
        game = values;
        std::copy(enemies.begin(), enemies.end(), game.enemies);
        std::copy(playerMissiles.begin(), playerMissiles.end(), game.playerMissiles);
        std::copy(enemyMissiles.begin(), enemyMissiles.end(), game.enemyMissiles);
        std::srand(7);
    }
};

void UpdatePlaying(benchmark::State& state)
{
    Game& game = rig();
    const PlaySnapshot start(game);
    int64_t frame = 0;
    for (auto _ : state) {
        if (frame++ % 64 == 0) {
            start.restore(game);
        }
        updatePlaying(game);
    }
    start.restore(game);
}

// The same frames with the game recorded, as every game is: the answers
// the rules get are kept. The tape starts afresh with each stretch, so that
// what it holds stays as small as a real game's.
void UpdatePlayingRecorded(benchmark::State& state)
{
    Game& game = rig();
    const PlaySnapshot start(game);
    Tape tape;
    int64_t frame = 0;
    for (auto _ : state) {
        if (frame++ % 64 == 0) {
            start.restore(game);
            game.tape = &tape;
            TapeGameStarting(game);
        }
        updatePlaying(game);
        TapeFramePlayed(game);
    }
    start.restore(game);
}

void DrawPlayfield(benchmark::State& state)
{
    Game& game = rig();
    game.fade = 255;
    for (auto _ : state) {
        drawPlayfield(game);
    }
}

void DrawTitle(benchmark::State& state)
{
    Game& game = rig();
    for (auto _ : state) {
        game.fade = 200;  // mid fade: the title blends
        drawTitle(game);
    }
}

void DrawBackground(benchmark::State& state)
{
    Game& game = rig();
    const int32_t alpha = int32_t(state.range(0));
    for (auto _ : state) {
        DrawSurface(0, 0, img_background, game.screen, alpha);
    }
}

// Keeps each benchmark's time per iteration, then prints them as ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && run.repetitions <= 1) {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
    }
    void printRatios() const
    {
        const auto reference = times_.find("MemcpyFrame");
        if (reference == times_.end()) {
            return;
        }
        std::printf("\n%-28s %10s\n", "vs. copy of one frame", "ratio");
        for (const auto& [name, time] : times_) {
            std::printf("%-28s %10.2f\n", name.c_str(), time / reference->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

BENCHMARK(MemcpyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdatePlaying)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdatePlayingRecorded)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawPlayfield)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawTitle)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawBackground)->Arg(255)->Arg(128)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!setUpRig()) {
        std::fprintf(
            stderr, "frame_bench: cannot set up SDL, the font or the art: %s\n", SDL_GetError());
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    closeHeadlessGame(rig());
    benchmark::Shutdown();
    return 0;
}
