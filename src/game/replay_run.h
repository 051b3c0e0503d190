// The two runs that play a replay file instead of the game: watched in the
// window, or verified with no window at all.
#pragma once

#include <cstdint>

#include "game/replay.h"

// How a playback ended.
struct PlaybackOutcome {
    int32_t score = 0;
    uint32_t frames = 0;       // frames of play run
    bool gameOver = false;     // the player was touched in the last one
    bool everyAnswer = false;  // every recorded answer was asked for, and none more
};

// Plays `recording` in `game` (its objects made, the image slots filled)
// as fast as the rules run: only updatePlaying and the recorded answers,
// no drawing, no sleep. Stops at the recording's last frame, or earlier at
// a game over.
PlaybackOutcome PlayBackFast(Game& game, const Recording& recording);

// Whether the playback ended as the recorded game did.
bool EndedAsRecorded(const PlaybackOutcome& outcome, const Recording& recording);

// tolvane --verify FILE: the final score and frame count on standard
// output; status 0 if they are the recording's, else 1 with one line saying
// so; a file refused with one line saying why, status 1.
int VerifyReplayFile(const char* path);

// tolvane --replay FILE: the game in the window at the rules' pace with a
// line saying it is a replay, until its last frame (held for a moment) or
// Escape. Its own record: nothing of the settings or the kept game changes.
int WatchReplayFile(const char* path);
