// The games recorded through the real binary (tests/replays) replayed by
// the rules as they are now, with the real art: each must end with the
// score and in the frame it ended with when it was played. A change to the
// rules' course (a bounce, the order of the generator's draws, the
// cooldown) shows here as a game that ends elsewhere.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/replay_file.h"
#include "game/replay_run.h"
#include "rig.h"

namespace {

const std::string kFolder = TOLVANE_SOURCE_DIR "/tests/replays/";

struct RecordedGame {
    std::string file;
    int32_t score = 0;
    uint32_t frames = 0;
};

std::vector<RecordedGame> recordedGames()
{
    std::vector<RecordedGame> games;
    std::ifstream in(kFolder + "games.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        RecordedGame game;
        fields >> game.file >> game.score >> game.frames;
        games.push_back(game);
    }
    return games;
}

class RecordedGames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openHeadlessGame(game, TOLVANE_SOURCE_DIR "/data/art")) << SDL_GetError();
    }
    void TearDown() override { closeHeadlessGame(game); }
    Game game;
};

TEST_F(RecordedGames, EachEndsAsItDidWhenPlayed)
{
    const std::vector<RecordedGame> games = recordedGames();
    ASSERT_GE(games.size(), 3u);
    for (const RecordedGame& recorded : games) {
        Recording recording;
        const ReplayCheck check = ReadReplayFile(kFolder + recorded.file, recording);
        ASSERT_TRUE(check) << recorded.file << ": " << check.why;
        EXPECT_EQ(recording.finalScore, recorded.score) << recorded.file;
        EXPECT_EQ(recording.frames, recorded.frames) << recorded.file;
        ASSERT_TRUE(recording.start.sprites == CurrentSpriteSizes()) << recorded.file;
        const PlaybackOutcome outcome = PlayBackFast(game, recording);
        EXPECT_EQ(outcome.score, recorded.score) << recorded.file;
        EXPECT_EQ(outcome.frames, recorded.frames) << recorded.file;
        EXPECT_TRUE(EndedAsRecorded(outcome, recording)) << recorded.file;
    }
}

}  // namespace
