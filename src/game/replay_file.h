// The replay file: one recorded game, and the kept best game beside the
// settings file.
//
// Layout (integers little-endian):
//   8 bytes  "TolvRply"
//   2 bytes  format version (kReplayVersion)
//   4 bytes  length of the body, at most kLargestReplayFile - kReplayFraming
//   body     the recording, in varints (7 bits a byte, low first; signed
//            ones zigzagged): generator seed (4 bytes) and draws, cooldown,
//            best score, the six sprite sizes, the 100 + 100 missiles' x,
//            frames, final score, the ending (0 game over, 1 quit), and for
//            each of the four taped actions its count of runs and their
//            lengths
//   4 bytes  CRC-32 of everything before it
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "game/replay.h"
#include "game/settings.h"

inline constexpr uint16_t kReplayVersion = 1;
inline constexpr size_t kReplayFraming = 8 + 2 + 4 + 4;
// A game of several hours with a key changed every frame stays well within.
inline constexpr size_t kLargestReplayFile = size_t(8) << 20;
// Far beyond what that many frames draw; the replay's start draws them all.
inline constexpr uint64_t kMostReplayDraws = uint64_t(1) << 32;

inline constexpr const char* kKeptGamePath = TOLVANE_CONFIG_FOLDER "/" TOLVANE_KEPT_GAME_FILE;

enum class ReplayRefusal {
    None,
    NotAReplay,  // no magic: some other file
    Newer,       // a version this game does not know
    CutShort,    // ends before its length says
    Damaged,     // a bad checksum, length or value
};

struct ReplayCheck {
    ReplayRefusal refusal = ReplayRefusal::None;
    std::string why;  // a clause: "it is cut short"
    explicit operator bool() const { return refusal == ReplayRefusal::None; }
};

std::string EncodeReplay(const Recording& recording);

// The CRC-32 of the first `length` bytes, as the file's last four hold it.
uint32_t ReplayChecksum(const std::string& bytes, size_t length);

// Reads a whole file's bytes; on any refusal `recording` is left as it was.
ReplayCheck DecodeReplay(const std::string& bytes, Recording& recording);

// The file at `path`, read through ReadSmallFile (so never a FIFO or a
// device, never more than kLargestReplayFile bytes) and decoded.
ReplayCheck ReadReplayFile(const std::string& path, Recording& recording);

// Keeps `recording` at `path` unless the file there holds a game of at
// least its score, with the settings' guarantees: written whole or not at
// all under the folder's lock, links followed only to their owner's, a
// damaged file's bytes kept in ".bak". False with the reason in `error`.
bool SaveKeptGame(const Recording& recording, const std::string& path, std::string& error,
                  int lockPatienceMs = kSettingsLockPatienceMs,
                  const std::function<void()>& onWait = {});

// The score a new game must beat to be kept: that of the kept game at
// `path`, or, with none readable there, the best score the settings hold.
int32_t KeptScore(const std::string& path, int32_t settingsBest);

// The run's best game, if any, through SaveKeptGame on kKeptGamePath, saying
// on standard error why it could not be kept. True if there was nothing
// to keep or it was kept. A save right after the settings' save that found
// the folder's lock held for its whole wait passes a patience of 0, so that
// the run's end waits for the lock once.
bool SaveKeptGameAndReport(const Tape& tape, int lockPatienceMs = kSettingsLockPatienceMs);
