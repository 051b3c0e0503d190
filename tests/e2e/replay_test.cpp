// Recorded games on the real binary: a game played by real key events is
// kept beside the settings file and verifies to its score; a replay file
// plays in the window with its line and touches no settings; a broken one
// is refused with one line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness.h"
#include "settings_text.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// `tolvane --verify FILE` run in `folder` (where the art is): its standard
// output and error, then "status N".
std::string Verify(const fs::path& folder, const fs::path& file)
{
    return Shell("cd '" + folder.string() + "' && '" TOLVANE_BINARY "' --verify '" + file.string()
                 + "' 2>&1; echo status $?");
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One scripted game: what the player does between the start press and the
// end, which may be a game over or Escape.
struct ScriptedGame {
    const char* name;
    void (*play)(GameRun& game);
};

// How a test's name shows its game: by name, not by the bytes of two
// pointers.
void PrintTo(const ScriptedGame& game, std::ostream* out)
{
    *out << game.name;
}

void waitForTheEnd(GameRun&)
{
    WaitForGameOver();
}

const ScriptedGame kGames[] = {
    // Fires and runs left, then stays firing at the edge: touched there, or
    // after a minute ended by Escape (WaitForGameOver's bound).
    {"fire-and-run-left",
     [](GameRun& game) {
         game.press("space");
         game.hold("Left", 0.6);
         waitForTheEnd(game);
         game.release("space");
     }},
    // C held from before the start: fires while sweeping, then lets go of
    // C and is touched.
    {"practice-then-touched",
     [](GameRun& game) {
         game.press("space");
         for (int i = 0; i < 4; ++i) {
             game.hold("Right", 0.7);
             game.hold("Left", 0.7);
         }
         game.release("c");
         waitForTheEnd(game);
         game.release("space");
     }},
    // Paused midway (the pause is left out of the recording), then ended
    // by Escape in play.
    {"paused-then-quit",
     [](GameRun& game) {
         game.hold("space", 1.5);
         game.hold("p");
         std::this_thread::sleep_for(500ms);
         game.hold("p");
         game.hold("Right", 0.5);
         game.hold("space", 1.0);
     }},
};

class Replays : public ::testing::Test {};

// After a run that ended at once on Escape or Back: the game was kept, and
// verifies to the best score the settings file has. Where
// TOLVANE_KEEP_REPLAYS names a folder, the kept game is copied there as
// NAME.replay, to be added to the recorded games under tests/replays.
void expectKeptAndVerified(const Sandbox& sandbox, const std::string& name)
{
    const fs::path kept = sandbox.configFolder() / TOLVANE_KEPT_GAME_FILE;
    ASSERT_TRUE(fs::exists(kept)) << name << ": no game kept";
    const int high = SavedHighScore(sandbox);
    const std::string verified = Verify(sandbox.root(), kept);
    EXPECT_EQ(verified.rfind("final score " + std::to_string(high) + ", ", 0), 0u)
        << name << ": " << verified;
    EXPECT_NE(verified.find("status 0"), std::string::npos) << name << ": " << verified;
    if (const char* keep = std::getenv("TOLVANE_KEEP_REPLAYS")) {
        fs::copy_file(
            kept, fs::path(keep) / (name + ".replay"), fs::copy_options::overwrite_existing);
    }
}

// Below any score, so that every game is kept, even one of no points.
const std::string kSettingsBelowAnyScore = SettingsText(false, true, -1);

// A test of its own for each game: one that waits out its minute for a
// touch that never comes must not take the others' time with it.
class ScriptedReplays : public ::testing::TestWithParam<ScriptedGame> {};

TEST_P(ScriptedReplays, IsKeptAndVerifiesToItsScore)
{
    const ScriptedGame& scripted = GetParam();
    Sandbox sandbox;
    sandbox.writeSettings(kSettingsBelowAnyScore);
    GameRun game(sandbox, {}, GameRun::Seeded);
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    const bool practice = std::string(scripted.name).rfind("practice", 0) == 0;
    if (practice) {
        game.press("c");
    }
    game.hold("Return");
    scripted.play(game);
    game.release("c");
    game.hold("Escape");
    ASSERT_EQ(game.waitForExit(), 0) << scripted.name << ": " << game.standardError();
    expectKeptAndVerified(sandbox, scripted.name);
}

std::string gameName(const ::testing::TestParamInfo<ScriptedGame>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        if (c == '-') {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Replays, ScriptedReplays, ::testing::ValuesIn(kGames), gameName);

// The pad's controls reach the recording as the keys do: a shoulder held
// from before Start (C), A (fire), the d-pad and the stick, then Back.
TEST_F(Replays, AGamePlayedOnAPadIsKeptAndVerifies)
{
    Sandbox sandbox;
    sandbox.writeSettings(kSettingsBelowAnyScore);
    const fs::path fifo = sandbox.root() / "pad";
    PadLine pad(fifo);
    GameRun game(sandbox,
                 GameRun::Env{{"LD_PRELOAD", TOLVANE_VIRTUAL_PAD},
                              {"VIRTUAL_PAD_FIFO", fifo.string()},
                              {"SDL12COMPAT_USE_GAME_CONTROLLERS", std::nullopt}},
                 GameRun::Seeded);
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    ASSERT_TRUE(pad.connect()) << "the game has no virtual pad: " << game.standardError();
    // SDL2's controller numbering: A 0, Back 4, Start 6, left shoulder 9,
    // d-pad left 13 and right 14; axis 0 the left stick's x.
    pad.button(9, true);
    pad.press(6);
    pad.button(0, true);
    for (int i = 0; i < 3; ++i) {
        pad.press(14, 0.6);
        pad.press(13, 0.6);
    }
    pad.axis(0, 32000);
    std::this_thread::sleep_for(500ms);
    pad.axis(0, 0);
    pad.button(9, false);
    WaitForGameOver();
    pad.button(0, false);
    // Held, not let go: the game ends at once and closes the pad's line.
    pad.button(4, true);
    ASSERT_EQ(game.waitForExit(), 0) << game.standardError();
    expectKeptAndVerified(sandbox, "pad-practice-then-touched");
}

const fs::path kRecordedGames = fs::path(TOLVANE_SOURCE_DIR) / "tests" / "replays";

// A replay in the window: the playfield with the replay line under it,
// ended by itself, and the settings file as it was, with no game kept.
TEST_F(Replays, AReplayPlaysInTheWindowWithItsLineAndTouchesNoSettings)
{
    Sandbox sandbox;
    const std::string settings = SettingsText(false, true, 3);
    sandbox.writeSettings(settings);
    const fs::path replay = sandbox.root() / "game.replay";
    // 251 frames: about four seconds.
    fs::copy_file(kRecordedGames / "paused-then-quit.replay", replay);
    GameRun game(sandbox, {}, GameRun::Shipped, {"--replay", replay.string()});
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    std::this_thread::sleep_for(1500ms);
    const Screenshot shot = TakeScreenshot();
    shot.savePng(ShotsFolder() / "replay.png");
    // The line's white letters, under the score line: sprites are never white.
    EXPECT_GT(shot.count(0xFFFFFF, 0, 28, 400, 26), 100) << "no replay line";
    EXPECT_GT(Likeness(shot, ReadImage(SourceArt("background.png")), 6, kTitleText), 0.8)
        << "no playfield";
    EXPECT_EQ(game.waitForExit(20s), 0) << game.standardError();
    EXPECT_EQ(sandbox.readSettings(), settings);
    EXPECT_FALSE(fs::exists(sandbox.configFolder() / TOLVANE_KEPT_GAME_FILE));
}

TEST_F(Replays, EscapeEndsAReplay)
{
    Sandbox sandbox;
    const fs::path replay = sandbox.root() / "game.replay";
    fs::copy_file(kRecordedGames / "practice-then-touched.replay", replay);
    GameRun game(sandbox, {}, GameRun::Shipped, {"--replay", replay.string()});
    ASSERT_FALSE(game.waitForWindow().empty()) << game.standardError();
    game.hold("Escape");
    EXPECT_EQ(game.waitForExit(3s), 0) << game.standardError();
    EXPECT_FALSE(sandbox.readSettings().has_value()) << "a replay wrote the settings";
}

// One line that says why, a non-zero status, and no window: for a broken
// file, for both options.
TEST_F(Replays, ABrokenFileIsRefusedWithOneLine)
{
    Sandbox sandbox;
    const std::string good = FileBytes(kRecordedGames / "fire-and-run-left.replay");
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"cut", good.substr(0, good.size() - 9), "it is cut short"},
        {"foreign", SettingsText(false, true, 250), "it is not a Tolvane replay"},
        {"damaged", good.substr(0, 40) + "x" + good.substr(41), "it is damaged"},
    };
    for (const auto& c : cases) {
        const fs::path path = sandbox.root() / c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        for (const char* option : {"--verify", "--replay"}) {
            const std::string said
                = Shell("cd '" + sandbox.root().string() + "' && '" TOLVANE_BINARY "' " + option
                        + " '" + path.string() + "' 2>&1; echo status $?");
            const std::string line = said.substr(0, said.find('\n') + 1);
            EXPECT_NE(line.find(c.why), std::string::npos)
                << c.name << " " << option << ": " << said;
            EXPECT_EQ(said.substr(line.size()), "status 1\n") << c.name << " " << option;
        }
    }
    EXPECT_EQ(CountGameWindows(), 0);
}

}  // namespace
}  // namespace e2e
