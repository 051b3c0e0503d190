// Recorded games: what a recording holds, that it plays back to the same
// end, that the file keeps it whole, and which files the reader refuses.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "game/replay.h"
#include "game/replay_file.h"
#include "game/replay_run.h"
#include "game/screens.h"
#include "headless.h"
#include "settings_text.h"

namespace {

// The keys a scripted player holds in frame f of a game: sweeps left and
// right, fires in bursts, and holds C for a stretch, so that the answers
// change often and Practice is asked where enemies touch the ship.
void holdScriptedKeys(int f, bool practice)
{
    setKey(SDLK_RIGHT, (f / 40) % 3 == 0);
    setKey(SDLK_LEFT, (f / 40) % 3 == 1);
    setKey(SDLK_SPACE, (f / 5) % 2 == 0);
    setKey(SDLK_c, practice || (f >= 100 && f < 900));
}

class Replay : public Headless {
protected:
    void SetUp() override
    {
        Headless::SetUp();
        tape.keptScore = INT_MIN;  // every game counts as the best so far
        game.tape = &tape;
    }
    void TearDown() override
    {
        game.tape = nullptr;
        releaseAllKeys();
        Headless::TearDown();
    }

    // A game played to its end by the scripted keys (or ended as a quit
    // after `most` frames), from a start that the last game would leave:
    // missiles here and there, the cooldown not run out, the generator
    // well on. The recording it leaves as the best.
    Recording playScriptedGame(uint32_t seed, int most = 3000, bool practice = false)
    {
        SeedRandom(seed);
        for (int i = 0; i < 37; ++i) {
            RandomNumber(1, 100);
        }
        for (int k = 0; k < kMissiles; ++k) {
            game.playerMissiles[k].x = (k * 37) % 640;
            game.enemyMissiles[k].x = (k * 53) % 640;
        }
        game.fireCooldown = 2;
        game.highScore = 7;
        startGame(game);
        for (int f = 0; f < most && game.state == Playing; ++f) {
            holdScriptedKeys(f, practice);
            updatePlaying(game);
            TapeFramePlayed(game);
        }
        TapeRunEnding(game);
        releaseAllKeys();
        EXPECT_TRUE(tape.haveBest);
        return tape.best;
    }

    // Another start altogether, so that a playback must bring back its own.
    void scramble()
    {
        SeedRandom(99);
        game.fireCooldown = -500;
        game.highScore = 0;
        game.score = 12345;
        for (int k = 0; k < kMissiles; ++k) {
            game.playerMissiles[k].x = 1;
            game.enemyMissiles[k].x = 2;
        }
    }

    Tape tape;
};

TEST_F(Replay, AGamePlaysBackToItsOwnEndFromAnotherStart)
{
    for (uint32_t seed : {1u, 2u, 3u, 20261216u}) {
        const Recording recorded = playScriptedGame(seed);
        ASSERT_GT(recorded.frames, 10u) << "seed " << seed;
        scramble();
        const PlaybackOutcome outcome = PlayBackFast(game, recorded);
        EXPECT_TRUE(EndedAsRecorded(outcome, recorded))
            << "seed " << seed << ": recorded " << recorded.finalScore << " in " << recorded.frames
            << " frames, played back " << outcome.score << " in " << outcome.frames
            << (outcome.everyAnswer ? "" : ", answers left over or short");
    }
}

// Each part of the start matters to the course of the game: in at least
// one of a few games, a playback whose start lacks it ends elsewhere.
TEST_F(Replay, EveryPartOfTheStartChangesTheGame)
{
    std::vector<Recording> games;
    for (uint32_t seed : {5u, 6u, 7u, 8u}) {
        games.push_back(playScriptedGame(seed));
    }
    const struct {
        const char* part;
        void (*change)(Recording&);
    } cases[] = {
        {"the generator's draws", [](Recording& r) { r.start.random.draws += 1; }},
        {"the cooldown", [](Recording& r) { r.start.fireCooldown = -1; }},
    };
    for (const auto& c : cases) {
        int changed = 0;
        for (const Recording& recorded : games) {
            Recording altered = recorded;
            c.change(altered);
            scramble();
            changed += EndedAsRecorded(PlayBackFast(game, altered), recorded) ? 0 : 1;
        }
        EXPECT_GT(changed, 0) << c.part << " changed no game";
    }
}

TEST_F(Replay, TheFileKeepsTheRecordingWhole)
{
    const Recording recorded = playScriptedGame(11);
    Recording read;
    ASSERT_TRUE(DecodeReplay(EncodeReplay(recorded), read));
    EXPECT_EQ(EncodeReplay(read), EncodeReplay(recorded));
    scramble();
    EXPECT_TRUE(EndedAsRecorded(PlayBackFast(game, read), recorded));
}

// A long game of busy play (fire pressed six times a second, turns every
// 40 frames) stays within a few bytes a second: a minute, 4,000 frames,
// within 4 KB.
TEST_F(Replay, AMinuteOfPlayTakesLessThanFourKilobytes)
{
    const Recording recorded = playScriptedGame(8, 4000, true);
    EXPECT_EQ(recorded.frames, 4000u);
    const size_t bytes = EncodeReplay(recorded).size();
    RecordProperty("bytes", int(bytes));
    EXPECT_LE(bytes, 4096u);
}

// Only a game that beats the kept game's score (or, with none kept, the
// settings' best) is kept; C held or not.
TEST_F(Replay, OnlyAGameAboveTheKeptScoreIsKept)
{
    for (const auto& [kept, score, keptNow] :
         {std::tuple{250, 250, false}, {250, 251, true}, {-5, 0, true}, {0, 0, false}}) {
        Tape fresh;
        fresh.keptScore = kept;
        game.tape = &fresh;
        game.score = 0;
        startGame(game);
        game.score = score;
        FinishRecording(fresh, game, GameEnd::Quit);
        EXPECT_EQ(fresh.haveBest, keptNow) << "kept " << kept << ", scored " << score;
    }
    game.tape = &tape;
}

std::string withChecksum(std::string bytes)
{
    // The CRC-32 over all but the last four bytes, put in their place.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) {
        bytes[bytes.size() - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    return bytes;
}

TEST_F(Replay, DamagedCutForeignAndNewerFilesAreRefused)
{
    const Recording recorded = playScriptedGame(3);
    const std::string good = EncodeReplay(recorded);
    Recording badValues = recorded;
    badValues.start.sprites.playerW = -1;
    Recording emptyRun = recorded;
    emptyRun.answers[2].runs = {0, 5, 0, 7};
    Recording tooLong = recorded;
    tooLong.frames = kMostReplayFrames + 1;
    Recording badEnd = recorded;
    badEnd.end = static_cast<GameEnd>(2);

    std::string newer = good;
    newer[8] = 2;
    std::string versionZero = good;
    versionZero[8] = 0;
    std::string hugeLength = good;
    hugeLength[13] = char(0x7F);
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x10;

    const struct {
        const char* what;
        std::string bytes;
        ReplayRefusal refusal;
    } cases[] = {
        {"an empty file", "", ReplayRefusal::CutShort},
        {"the magic alone", good.substr(0, 8), ReplayRefusal::CutShort},
        {"cut in the header", good.substr(0, 12), ReplayRefusal::CutShort},
        {"cut in the body", good.substr(0, good.size() / 2), ReplayRefusal::CutShort},
        {"cut before the checksum", good.substr(0, good.size() - 1), ReplayRefusal::CutShort},
        {"a settings file", SettingsText(false, true, 250), ReplayRefusal::NotAReplay},
        {"a PNG picture", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", ReplayRefusal::NotAReplay},
        {"a newer version", withChecksum(newer), ReplayRefusal::Newer},
        {"version 0", withChecksum(versionZero), ReplayRefusal::Damaged},
        {"a length beyond the largest file", hugeLength, ReplayRefusal::Damaged},
        {"a byte more", good + "x", ReplayRefusal::Damaged},
        {"a byte changed", flipped, ReplayRefusal::Damaged},
        {"a negative sprite size", EncodeReplay(badValues), ReplayRefusal::Damaged},
        {"an empty run after the first", EncodeReplay(emptyRun), ReplayRefusal::Damaged},
        {"too many frames", EncodeReplay(tooLong), ReplayRefusal::Damaged},
        {"an unknown ending", EncodeReplay(badEnd), ReplayRefusal::Damaged},
    };
    for (const auto& c : cases) {
        Recording read = recorded;
        read.finalScore = -77;
        const ReplayCheck check = DecodeReplay(c.bytes, read);
        EXPECT_EQ(check.refusal, c.refusal) << c.what << ": " << check.why;
        EXPECT_FALSE(check.why.empty()) << c.what;
        EXPECT_EQ(read.finalScore, -77) << c.what << " changed the recording";
    }
}

}  // namespace
