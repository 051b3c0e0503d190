// Costs of one frame's work on SDL's dummy driver, against the copy of one
// 640 x 480 x 4-byte frame with memcpy as the reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/font.h"
#include "game/game.h"
#include "game/screens.h"
#include "util/util.h"

namespace {

struct Rig {
    Game game;
    bool ready = false;
};

Rig& rig()
{
    static Rig instance;
    return instance;
}

// The real art and font, a screen, and a busy game: Space and C held for a
// few hundred frames, so missiles are in flight, falling and free.
bool setUpRig()
{
    Rig& r = rig();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    r.game.screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 32, SDL_SWSURFACE);
    if (r.game.screen == nullptr || TTF_Init() == -1 || (r.game.font = openGameFont()) == nullptr) {
        return false;
    }
    SDL_FillRect(r.game.screen, nullptr, 0);
    const std::pair<const char*, SDL_Surface**> images[] = {
        {"background.png", &img_background}, {"enemy.png", &img_enemy},
        {"you.png", &img_player},            {"missile.png", &img_missile},
        {"enemymissile.png", &img_enemyMissile}, {"title.png", &img_title},
    };
    for (const auto& [name, slot] : images) {
        *slot = LoadImage((std::string(TOLVANE_SOURCE_DIR) + "/data/art/" + name).c_str());
        if (*slot == nullptr) {
            return false;
        }
    }
    createObjects(r.game);
    std::srand(2024);
    startGame(r.game);
    Uint8* keys = SDL_GetKeyState(nullptr);
    keys[SDLK_SPACE] = 1;
    keys[SDLK_c] = 1;
    for (int i = 0; i < 400; ++i) {
        keys[SDLK_RIGHT] = (i / 100) % 2 == 0;
        keys[SDLK_LEFT] = (i / 100) % 2 == 1;
        updatePlaying(r.game);
    }
    r.ready = true;
    return true;
}

void tearDownRig()
{
    Rig& r = rig();
    releaseObjects(r.game);
    for (SDL_Surface** slot : {&img_background, &img_enemy, &img_player, &img_missile,
                               &img_enemyMissile, &img_title, &r.game.scoreText}) {
        if (*slot != nullptr) {
            SDL_FreeSurface(*slot);
            *slot = nullptr;
        }
    }
    if (r.game.font != nullptr) {
        TTF_CloseFont(r.game.font);
    }
    TTF_Quit();
    SDL_Quit();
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

void UpdatePlaying(benchmark::State& state)
{
    Game& game = rig().game;
    for (auto _ : state) {
        updatePlaying(game);
    }
    state.counters["score"] = game.score;
}

void DrawPlayfield(benchmark::State& state)
{
    Game& game = rig().game;
    game.fade = 255;
    for (auto _ : state) {
        drawPlayfield(game);
    }
}

void DrawTitle(benchmark::State& state)
{
    Game& game = rig().game;
    for (auto _ : state) {
        game.fade = 200;  // mid fade: the title blends
        drawTitle(game);
    }
}

void DrawBackground(benchmark::State& state)
{
    Game& game = rig().game;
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
BENCHMARK(DrawPlayfield)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawTitle)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawBackground)->Arg(255)->Arg(128)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!setUpRig()) {
        std::fprintf(stderr, "frame_bench: cannot set up SDL, the font or the art: %s\n", SDL_GetError());
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    tearDownRig();
    benchmark::Shutdown();
    return 0;
}
