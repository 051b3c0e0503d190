// What tolvane --verify costs: a game of 40,000 frames (ten minutes at the
// rules' pace of 15 ms a frame, with C held so that it lasts, and the ship
// sweeping and firing) read from its file and played back by the rules
// alone, against the ten minutes it takes to play.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "game/replay_file.h"
#include "game/replay_run.h"
#include "game/screens.h"
#include "rig.h"

namespace {

constexpr uint32_t kFrames = 40000;
constexpr double kPlaySeconds = kFrames * 0.015;

Game& rig()
{
    static Game game;
    return game;
}

std::string& longGame()
{
    static std::string bytes;
    return bytes;
}

void recordLongGame()
{
    Game& game = rig();
    Tape tape;
    tape.keptScore = INT_MIN;
    game.tape = &tape;
    SeedRandom(2026);
    startGame(game);
    setKey(SDLK_c, true);
    for (uint32_t f = 0; f < kFrames; ++f) {
        setKey(SDLK_RIGHT, (f / 90) % 3 == 0);
        setKey(SDLK_LEFT, (f / 90) % 3 == 1);
        setKey(SDLK_SPACE, (f / 11) % 3 != 2);
        updatePlaying(game);
        TapeFramePlayed(game);
    }
    TapeRunEnding(game);
    releaseAllKeys();
    game.tape = nullptr;
    longGame() = EncodeReplay(tape.best);
}

void VerifyLongGame(benchmark::State& state)
{
    Game& game = rig();
    PlaybackOutcome outcome;
    for (auto _ : state) {
        Recording recording;
        if (!DecodeReplay(longGame(), recording)) {
            state.SkipWithError("the long game does not read back");
            break;
        }
        outcome = PlayBackFast(game, recording);
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["frames"] = outcome.frames;
    state.counters["file_bytes"] = double(longGame().size());
}

// Keeps the verify time, to say how many times faster than play it is.
class SpeedReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                seconds_ = run.GetAdjustedRealTime() / 1e3;  // reported in ms
            }
        }
    }
    void printSpeed() const
    {
        if (seconds_ > 0) {
            std::printf("\n%u frames (%.0f s of play) verified in %.3f s: %.0f times faster than "
                        "play\n",
                        unsigned(kFrames),
                        kPlaySeconds,
                        seconds_,
                        kPlaySeconds / seconds_);
        }
    }

private:
    double seconds_ = 0;
};

}  // namespace

BENCHMARK(VerifyLongGame)->Unit(benchmark::kMillisecond);

// --write FILE also keeps the long game there, to time tolvane --verify on
// it as a whole process.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!openHeadlessGame(rig(), TOLVANE_SOURCE_DIR "/data/art")) {
        std::fprintf(stderr, "replay_bench: cannot set up SDL or the art: %s\n", SDL_GetError());
        return 1;
    }
    recordLongGame();
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        std::ofstream(argv[2], std::ios::binary) << longGame();
    }
    SpeedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSpeed();
    closeHeadlessGame(rig());
    benchmark::Shutdown();
    return 0;
}
