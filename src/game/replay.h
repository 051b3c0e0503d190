// Recorded games: the state a game starts from and every answer the rules
// got from the controls, kept in memory while the game is played, and
// played back from there in place of the controls.
//
// A game's course is fixed by its start and those answers alone: time counts
// in frames, every speed is per frame, and the one source of chance is the
// generator, whose place is part of the start. So the same start and the
// same answers give the same game, frame for frame.
#pragma once

#include <cstdint>
#include <vector>

#include "game/controls.h"
#include "game/game.h"
#include "util/util.h"

// The actions that the rules of play ask (and only they): the answers to
// these are the recording. The others (start, pause, full screen, quit)
// belong to the screens around play and stay live in a replay.
inline constexpr Action kTapedActions[]
    = {Action::Left, Action::Right, Action::Fire, Action::Practice};
inline constexpr int kTapedActionCount = 4;
// Its place in kTapedActions, or -1.
int TapedIndex(Action action);

// Sprite sizes the rules read: the player's, an enemy's and a missile's.
struct SpriteSizes {
    int32_t playerW = 0, playerH = 0, enemyW = 0, enemyH = 0, missileW = 0, missileH = 0;
};
SpriteSizes CurrentSpriteSizes();
bool operator==(const SpriteSizes& a, const SpriteSizes& b);

// What a new game takes over from the last one, as startGame leaves it:
// the cooldown keeps running, the missiles keep their x (parked ones take
// part in every hit test) and the best score shows on the score line; and
// where the generator stood before the enemies were spawned.
struct ReplayStart {
    RandomPlace random;
    int32_t fireCooldown = 0;
    int32_t highScore = 0;
    SpriteSizes sprites;
    int32_t playerMissileX[kMissiles] = {};
    int32_t enemyMissileX[kMissiles] = {};
};

// One action's answers in the order they were asked, as the lengths of the
// runs of equal answers, the first run of false ones (possibly empty).
// Answers change when a key does, so a minute of play takes a few hundred
// runs even where one frame asks a thousand times.
struct AnswerRuns {
    std::vector<uint64_t> runs;
};

enum class GameEnd : uint8_t {
    GameOver = 0,  // the player was touched
    Quit = 1,      // the run was ended in play or in a pause
};

// About 42 hours of play: a longer game is not kept (its replay would
// take minutes to verify), and a replay file claiming more is refused.
inline constexpr uint32_t kMostReplayFrames = 10'000'000;

struct Recording {
    ReplayStart start;
    AnswerRuns answers[kTapedActionCount];
    uint32_t frames = 0;  // frames of play: pauses are left out
    int32_t finalScore = 0;
    GameEnd end = GameEnd::GameOver;
};

// The game being recorded, or played back; Game::tape points here.
struct Tape {
    enum Mode { Idle, Recording, PlayingBack } mode = Idle;
    ::Recording current;  // being recorded, or being played back
    // Recording: each action's answer of its open run and that run's length.
    bool lastAnswer[kTapedActionCount] = {};
    uint64_t openRun[kTapedActionCount] = {};
    // Playing back: the run each action is in, and its answers left.
    size_t runAt[kTapedActionCount] = {};
    uint64_t runLeft[kTapedActionCount] = {};
    bool ranOut = false;         // an action was asked more often than recorded
    bool heldThisFrame = false;  // Practice answered held in this frame of play
    // The best finished game of this run that beats `keptScore`.
    ::Recording best;
    bool haveBest = false;
    int32_t keptScore = 0;  // the score a new game must beat to be kept
};

// startGame calls it first: a tape that records begins a new recording
// from the state the game is about to start from.
void TapeGameStarting(Game& game);

// A playback's answer to the taped action `taped` (TapedIndex); one past
// the recorded ones is false, and marks the tape as run out.
bool TapePlayedAnswer(Tape& tape, int taped);
// A recording takes the answer the taped action got.
void TapeRecordAnswer(Tape& tape, int taped, bool answer);

// After each frame of play (updatePlaying): counts it, and at a game over
// ends the recording.
void TapeFramePlayed(Game& game);

// Ends the recording of a game still in play or paused (the run ends).
void TapeRunEnding(Game& game);

// Closes a recording's open runs, ending it as `end` with the game's score,
// and keeps it as the best if it beats the kept score and the best so far
// and is no longer than kMostReplayFrames.
void FinishRecording(Tape& tape, const Game& game, GameEnd end);

// Brings `game` to the start of the recorded game, with the tape playing it
// back: the generator, the cooldown, the missiles and the best score as
// they were, then startGame.
void StartPlayback(Game& game, Tape& tape, const Recording& recording);

// Whether every recorded answer was asked for, and none more.
bool PlaybackUsedEveryAnswer(const Tape& tape);
