// Recording a game's start and answers, and playing them back.
#include "game/replay.h"

#include <algorithm>

#include "game/screens.h"

// Stores the controls' answers as run lengths while a game is played, and hands them out again in
// a playback. TapeGameStarting opens a recording, TapeRecordAnswer fills it, TapeFramePlayed
// counts its frames, and FinishRecording closes it and may move it to tape.best. StartPlayback
// loads a recording into tape.current instead, where TapePlayedAnswer uses it up and
// PlaybackUsedEveryAnswer checks what is left. Tape::mode keeps the two uses apart.
int TapedIndex(Action action)
{
    switch (action) {
    case Action::Left:
        return 0;
    case Action::Right:
        return 1;
    case Action::Fire:
        return 2;
    case Action::Practice:
        return 3;
    default:
        return -1;
    }
}

SpriteSizes CurrentSpriteSizes()
{
    SpriteSizes sizes;
    Object player;
    player.type = Player;
    Object enemy;
    enemy.type = Enemy;
    Object missile;
    missile.type = PlayerMissile;
    sizes.playerW = player.GetWidth();
    sizes.playerH = player.GetHeight();
    sizes.enemyW = enemy.GetWidth();
    sizes.enemyH = enemy.GetHeight();
    sizes.missileW = missile.GetWidth();
    sizes.missileH = missile.GetHeight();
    return sizes;
}

bool operator==(const SpriteSizes& a, const SpriteSizes& b)
{
    return a.playerW == b.playerW && a.playerH == b.playerH && a.enemyW == b.enemyW
        && a.enemyH == b.enemyH && a.missileW == b.missileW && a.missileH == b.missileH;
}

void TapeGameStarting(Game& game)
{
    Tape* tape = game.tape;
    // StartPlayback reaches this through startGame; going on would wipe the recording it has just
    // loaded.
    if (tape == nullptr || tape->mode == Tape::PlayingBack) {
        return;
    }
    tape->mode = Tape::Recording;
    tape->current = {};
    ReplayStart& start = tape->current.start;
    start.random = RandomAt();
    start.fireCooldown = game.fireCooldown;
    start.highScore = game.highScore;
    start.sprites = CurrentSpriteSizes();
    for (int k = 0; k < kMissiles; ++k) {
        start.playerMissileX[k] = game.playerMissiles[k].x;
        start.enemyMissileX[k] = game.enemyMissiles[k].x;
    }
    for (int a = 0; a < kTapedActionCount; ++a) {
        // Starting from false with an empty run keeps the first run one of false answers: an
        // action held at its first question stores a run of 0.
        tape->lastAnswer[a] = false;
        tape->openRun[a] = 0;
    }
}

void TapeRecordAnswer(Tape& tape, int taped, bool answer)
{
    // Answers no, no, yes, yes, yes, no store 2 and 3 here and leave an open run of 1, which
    // FinishRecording adds.
    if (answer != tape.lastAnswer[taped]) {
        tape.current.answers[taped].runs.push_back(tape.openRun[taped]);
        tape.lastAnswer[taped] = answer;
        tape.openRun[taped] = 0;
    }
    ++tape.openRun[taped];
}

bool TapePlayedAnswer(Tape& tape, int taped)
{
    const std::vector<uint64_t>& runs = tape.current.answers[taped].runs;
    // A loop, since the first run may be 0 long and must be passed over to reach the first held
    // answer.
    while (tape.runLeft[taped] == 0) {
        if (tape.runAt[taped] >= runs.size()) {
            tape.ranOut = true;
            return false;
        }
        tape.runLeft[taped] = runs[tape.runAt[taped]];
        ++tape.runAt[taped];
    }
    --tape.runLeft[taped];
    // Runs alternate, false first: the run just entered is at runAt - 1.
    const bool held = tape.runAt[taped] % 2 == 0;
    if (taped == TapedIndex(Action::Practice) && held) {
        tape.heldThisFrame = true;
    }
    return held;
}

void FinishRecording(Tape& tape, const Game& game, GameEnd end)
{
    if (tape.mode != Tape::Recording) {
        return;
    }
    tape.mode = Tape::Idle;
    Recording& recording = tape.current;
    for (int a = 0; a < kTapedActionCount; ++a) {
        // An action that was never asked has no open run; storing a 0 for it would leave a run
        // that playback never enters.
        if (tape.openRun[a] > 0) {
            recording.answers[a].runs.push_back(tape.openRun[a]);
        }
    }
    recording.finalScore = game.score;
    recording.end = end;
    const int32_t toBeat
        = tape.haveBest ? std::max(tape.keptScore, tape.best.finalScore) : tape.keptScore;
    // A tie does not replace the earlier game.
    if (recording.finalScore > toBeat && recording.frames <= kMostReplayFrames) {
        tape.best = std::move(recording);
        tape.haveBest = true;
    }
    recording = {};
}

void TapeFramePlayed(Game& game)
{
    Tape* tape = game.tape;
    if (tape == nullptr || tape->mode == Tape::Idle) {
        return;
    }
    ++tape->current.frames;
    if (tape->mode == Tape::Recording && game.state == GameOver) {
        FinishRecording(*tape, game, GameEnd::GameOver);
    }
}

void TapeRunEnding(Game& game)
{
    if (game.tape != nullptr && (game.state == Playing || game.state == Paused)) {
        FinishRecording(*game.tape, game, GameEnd::Quit);
    }
}

void StartPlayback(Game& game, Tape& tape, const Recording& recording)
{
    // This clears the tape before the recording is copied, so the recording must not be one held
    // in the same tape.
    tape = {};
    tape.current = recording;
    // Counted up again by TapeFramePlayed, so that it tells the frames played back so far.
    tape.current.frames = 0;
    tape.mode = Tape::PlayingBack;
    game.tape = &tape;
    const ReplayStart& start = recording.start;
    RandomGoTo(start.random);
    game.fireCooldown = start.fireCooldown;
    game.highScore = start.highScore;
    for (int k = 0; k < kMissiles; ++k) {
        game.playerMissiles[k].x = start.playerMissileX[k];
        game.enemyMissiles[k].x = start.enemyMissileX[k];
    }
    // Last, because it starts from the state restored above, and the tape must already be in
    // PlayingBack.
    startGame(game);
}

bool PlaybackUsedEveryAnswer(const Tape& tape)
{
    if (tape.ranOut) {
        return false;
    }
    for (int a = 0; a < kTapedActionCount; ++a) {
        // Answers left in the current run, or runs never entered, both mean that the playback
        // asked less than the recorded game did.
        if (tape.runLeft[a] != 0 || tape.runAt[a] != tape.current.answers[a].runs.size()) {
            return false;
        }
    }
    return true;
}
