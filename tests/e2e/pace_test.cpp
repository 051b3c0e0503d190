// The pace of play, counted in presented frames: every speed in the game is
// per frame, so a game presenting far fewer frames than it should plays
// slower by as much. A generous bound, not a measure of speed.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

uint64_t framesPresented(const fs::path& counter)
{
    uint64_t frames = 0;
    std::ifstream(counter, std::ios::binary).read(reinterpret_cast<char*>(&frames), sizeof frames);
    return frames;
}

TEST(Pace, PlayPresentsAtLeastTwoThirdsOfItsFrames)
{
    Sandbox sandbox;
    const fs::path counter = sandbox.root() / "frames";
    GameRun game(sandbox,
                 {{"LD_PRELOAD", TOLVANE_FLIPCOUNT}, {"FLIPCOUNT_FILE", counter.string()}},
                 GameRun::Seeded);
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    game.hold("Return");
    game.press("c");  // untouchable, so that play goes on throughout
    const auto start = std::chrono::steady_clock::now();
    const uint64_t before = framesPresented(counter);
    std::this_thread::sleep_for(3s);
    const uint64_t after = framesPresented(counter);
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    game.release("c");
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(), 0);
    // At least 15 ms a frame: about 66 frames a second at most.
    const double intended = 1000.0 / 15.0;
    EXPECT_GE(double(after - before) / seconds, intended * 2 / 3)
        << after - before << " frames in " << seconds << " s";
}

}  // namespace
}  // namespace e2e
