// A scripted game from start to Escape; built with the sanitizers, the
// binary's exit also reports any leak of the game's own.
#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(Leaks, AWholeScriptedGameEndsCleanly)
{
    Sandbox sandbox;
    GameRun game(sandbox,
                 {{"LSAN_OPTIONS",
                   "suppressions=" TOLVANE_SOURCE_DIR
                   "/tests/sanitizers/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0"}},
                 GameRun::Seeded);
    ASSERT_FALSE(game.waitForWindow(60s).empty()) << game.standardError();
    game.hold("Return");
    game.press("c");
    game.press("space");
    game.hold("Left", 1.0);
    game.release("space");
    game.release("c");
    EXPECT_TRUE(ShowsGameOver(WaitForGameOver()));
    game.hold("Return");  // to the title
    // Enter acts once per press: a frame must see it released in between.
    std::this_thread::sleep_for(200ms);
    game.hold("Return");  // and a new game
    game.hold("p");
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(60s), 0) << game.standardError();
    EXPECT_EQ(game.standardError().find("Sanitizer"), std::string::npos) << game.standardError();
}

}  // namespace
}  // namespace e2e
