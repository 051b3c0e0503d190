// Writing and reading replay files, and keeping the best game.
#include "game/replay_file.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

// Turns a recording into the bytes of a replay file and back, and keeps the best game on disk.
// EncodeReplay builds the body first, then wraps it in magic, version, length and checksum;
// DecodeReplay checks that wrapping from the outside in before BodyReader takes the values in the
// order they were written. The two sides must change together, along with kReplayVersion. Saving
// goes from SaveKeptGameAndReport through SaveKeptGame to keepUnderLock, which compares scores
// with the file already there before replacing it.
static const char kMagic[8] = {'T', 'o', 'l', 'v', 'R', 'p', 'l', 'y'};

uint32_t ReplayChecksum(const std::string& bytes, size_t length)
{
    // Built at the first call: entry n is what the eight bit steps make of the byte n, so the loop
    // below takes a whole byte at a time.
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            table[n] = c;
        }
        made = true;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc = table[(crc ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

// Writes the low bytes of the value, lowest first: 0x0102 in two bytes becomes 02 01. Higher bits
// are dropped, so the value must fit.
static void putFixed(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Seven bits a byte, with the top bit set on every byte but the last: 300 becomes AC 02, and 0 is
// a single 00.
static void putVarint(std::string& out, uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Zigzag keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. The shift is done
// unsigned, so the lowest int32_t also fits in 32 bits.
static void putSigned(std::string& out, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    putVarint(out, (bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u));
}

static void putSprites(std::string& out, const SpriteSizes& s)
{
    // This order is part of the format, and readSprites repeats it.
    for (int32_t size : {s.playerW, s.playerH, s.enemyW, s.enemyH, s.missileW, s.missileH}) {
        putSigned(out, size);
    }
}

std::string EncodeReplay(const Recording& recording)
{
    std::string body;
    const ReplayStart& start = recording.start;
    putFixed(body, start.random.seed, 4);
    putVarint(body, start.random.draws);
    putSigned(body, start.fireCooldown);
    putSigned(body, start.highScore);
    putSprites(body, start.sprites);
    for (int32_t x : start.playerMissileX) {
        putSigned(body, x);
    }
    for (int32_t x : start.enemyMissileX) {
        putSigned(body, x);
    }
    putVarint(body, recording.frames);
    putSigned(body, recording.finalScore);
    putVarint(body, static_cast<uint8_t>(recording.end));
    for (const AnswerRuns& answers : recording.answers) {
        putVarint(body, answers.runs.size());
        for (uint64_t run : answers.runs) {
            putVarint(body, run);
        }
    }
    std::string file(kMagic, sizeof kMagic);
    putFixed(file, kReplayVersion, 2);
    putFixed(file, body.size(), 4);
    file += body;
    // Has to be appended last, as it covers the magic, the header and the body.
    putFixed(file, ReplayChecksum(file, file.size()), 4);
    return file;
}

namespace {

// Reads the body front to back; the first value that runs past its end or
// out of its bounds stops it.
struct BodyReader {
    const std::string& bytes;
    size_t at;
    size_t end;
    // Once set it stays set, and a failed read gives 0, so a caller may read several values and
    // test this once after them.
    bool bad = false;

    uint64_t fixed(int count)
    {
        // Compared by what is left, which cannot wrap since at never passes end.
        if (end - at < size_t(count)) {
            bad = true;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            value |= uint64_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        }
        at += size_t(count);
        return value;
    }
    // At most ten bytes, no bits beyond the 64th, and no zero bytes at the end.
    uint64_t varint()
    {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= end) {
                break;
            }
            const uint8_t byte = static_cast<uint8_t>(bytes[at++]);
            // The tenth byte has room for the 64th bit alone, so any value above 1, a continuation
            // mark included, is refused.
            if (shift == 63 && byte > 1) {
                break;
            }
            value |= uint64_t(byte & 0x7F) << shift;
            // A last byte of 0 after others would be a second spelling of
            // the same number: every value has one.
            if ((byte & 0x80) == 0 && (byte != 0 || shift == 0)) {
                return value;
            }
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        bad = true;
        return 0;
    }
    // A value above the limit is given as 0, so what the caller stores is within bounds even
    // before it looks at bad.
    uint64_t bounded(uint64_t most)
    {
        const uint64_t value = varint();
        if (value > most) {
            bad = true;
            return 0;
        }
        return value;
    }
    int32_t signedValue()
    {
        const uint64_t value = bounded(0xFFFFFFFFu);
        const uint32_t bits = static_cast<uint32_t>(value);
        // Undoes putSigned: 3 has its low bit set, so 1 is inverted to give -2, while 2 gives 1.
        return static_cast<int32_t>((bits >> 1) ^ (0u - (bits & 1)));
    }
};

ReplayCheck refuse(ReplayRefusal refusal, std::string why)
{
    return {refusal, std::move(why)};
}

bool readSprites(BodyReader& in, SpriteSizes& s)
{
    for (int32_t* size : {&s.playerW, &s.playerH, &s.enemyW, &s.enemyH, &s.missileW, &s.missileH}) {
        *size = in.signedValue();
        if (*size < 0 || *size > kLargestImage) {
            return false;
        }
    }
    return true;
}

// Each run but the first holds at least one answer: an empty one would
// merge its neighbours, and the file would not be the one written.
bool readAnswers(BodyReader& in, AnswerRuns& answers)
{
    const uint64_t count = in.varint();
    // Every run takes at least a byte.
    if (in.bad || count > in.end - in.at) {
        return false;
    }
    // Sized only after the count was checked against the bytes left, so a false count cannot ask
    // for more runs than the file has bytes.
    answers.runs.resize(count);
    for (uint64_t i = 0; i < count && !in.bad; ++i) {
        answers.runs[i] = in.varint();
        if (i > 0 && answers.runs[i] == 0) {
            return false;
        }
    }
    return !in.bad;
}

bool readBody(BodyReader& in, Recording& r)
{
    ReplayStart& start = r.start;
    start.random.seed = static_cast<uint32_t>(in.fixed(4));
    start.random.draws = in.bounded(kMostReplayDraws);
    start.fireCooldown = in.signedValue();
    start.highScore = in.signedValue();
    if (!readSprites(in, start.sprites)) {
        return false;
    }
    for (int32_t& x : start.playerMissileX) {
        x = in.signedValue();
    }
    for (int32_t& x : start.enemyMissileX) {
        x = in.signedValue();
    }
    r.frames = static_cast<uint32_t>(in.bounded(kMostReplayFrames));
    r.finalScore = in.signedValue();
    r.end = static_cast<GameEnd>(in.bounded(1));
    for (AnswerRuns& answers : r.answers) {
        // The test of bad before the first action also catches a failure in any of the single
        // values above.
        if (in.bad || !readAnswers(in, answers)) {
            return false;
        }
    }
    // Bytes left over inside the stated length are refused as well.
    return !in.bad && in.at == in.end;
}

}  // namespace

ReplayCheck DecodeReplay(const std::string& bytes, Recording& recording)
{
    // Compares as much of the magic as the file has: a file holding just "Tolv", or nothing, is
    // cut short, while one that begins otherwise is no replay.
    const size_t magicSeen = bytes.size() < sizeof kMagic ? bytes.size() : sizeof kMagic;
    if (std::memcmp(bytes.data(), kMagic, magicSeen) != 0) {
        return refuse(ReplayRefusal::NotAReplay, "it is not a Tolvane replay");
    }
    if (bytes.size() < kReplayFraming) {
        return refuse(ReplayRefusal::CutShort, "it is cut short");
    }
    BodyReader header{bytes, sizeof kMagic, kReplayFraming};
    const uint64_t version = header.fixed(2);
    const uint64_t length = header.fixed(4);
    // Tested before the length and the checksum, since a newer format need not follow this layout;
    // its player is told of the version rather than of damage.
    if (version > kReplayVersion) {
        return refuse(ReplayRefusal::Newer,
                      "it was made by a newer Tolvane (replay format " + std::to_string(version)
                          + "; this one reads format " + std::to_string(kReplayVersion) + ")");
    }
    // The length must be bounded before it is used to work out where the file ends.
    if (version == 0 || length > kLargestReplayFile - kReplayFraming) {
        return refuse(ReplayRefusal::Damaged, "it is damaged (its header is not one of a replay)");
    }
    // A body of 300 bytes makes a file of 318: the body lies from 14 up to 314 and the checksum
    // fills the last 4 bytes.
    const size_t whole = kReplayFraming + size_t(length);
    if (bytes.size() < whole) {
        return refuse(ReplayRefusal::CutShort, "it is cut short");
    }
    if (bytes.size() > whole) {
        return refuse(ReplayRefusal::Damaged, "it is damaged (it goes on past its end)");
    }
    BodyReader sum{bytes, whole - 4, whole};
    if (sum.fixed(4) != ReplayChecksum(bytes, whole - 4)) {
        return refuse(ReplayRefusal::Damaged, "it is damaged (its checksum does not match)");
    }
    // Decoded into a local and moved out at the end, so that a failure halfway does not reach the
    // caller's recording.
    Recording read;
    BodyReader body{bytes, kReplayFraming - 4, whole - 4};
    if (!readBody(body, read)) {
        return refuse(ReplayRefusal::Damaged, "it is damaged (a value out of its bounds)");
    }
    recording = std::move(read);
    return {};
}

ReplayCheck ReadReplayFile(const std::string& path, Recording& recording)
{
    const FileRead file = ReadSmallFile(path, kLargestReplayFile);
    switch (file.status) {
    case FileRead::Missing:
    case FileRead::Unreadable:
        return refuse(ReplayRefusal::NotAReplay,
                      std::string("it cannot be read (") + std::strerror(file.error) + ")");
    case FileRead::NotRegular:
        return refuse(ReplayRefusal::NotAReplay,
                      std::string("it is ") + file.kind + ", not a regular file");
    case FileRead::TooLarge:
        return refuse(ReplayRefusal::NotAReplay,
                      "it is larger than a replay can be (" + std::to_string(file.size)
                          + " bytes)");
    case FileRead::Read:
        break;
    }
    return DecodeReplay(file.bytes, recording);
}

// Runs as the callback of SaveInSettingsFolder. Reading, comparing and replacing belong in this
// one call, or another run could keep a better game between the comparison and the write. True
// means that the file holds a game at least as good, not that this one was written.
static bool keepUnderLock(const Recording& recording, const FilePlace& place, std::string& error)
{
    const FileRead now = ReadPlacedFile(place, place.name, kLargestReplayFile);
    // A missing file is no obstacle: it passes each check below and is simply created.
    if (now.status == FileRead::Unreadable) {
        error = std::string("it cannot be read (") + std::strerror(now.error) + ")" + kLeftAlone;
        return false;
    }
    if (now.status == FileRead::NotRegular) {
        error = std::string("it is ") + now.kind + ", not a regular file" + kLeftAlone;
        return false;
    }
    // Another run may have kept a better game since this one started.
    Recording kept;
    // A file in a newer format does not decode either, so below it counts as damaged and is set
    // aside.
    const bool readable = now.status == FileRead::Read && DecodeReplay(now.bytes, kept);
    if (readable && kept.finalScore >= recording.finalScore) {
        return true;
    }
    const bool damaged
        = now.status == FileRead::TooLarge || (now.status == FileRead::Read && !readable);
    // Must come before ReplaceFile, which takes over the name; if the old bytes cannot be kept,
    // nothing is written.
    if (damaged && !KeepDamagedAside(now, place, error)) {
        return false;
    }
    const std::string bytes = EncodeReplay(recording);
    // ReadReplayFile would refuse a file above this size, so one is never written.
    if (bytes.size() > kLargestReplayFile) {
        error = "the game is too long to keep (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    const std::string like = now.status == FileRead::TooLarge ? place.name + ".bak" : "";
    return ReplaceFile(place, place.name, bytes, error, like);
}

bool SaveKeptGame(const Recording& recording, const std::string& path, std::string& error,
                  int lockPatienceMs, const std::function<void()>& onWait)
{
    return SaveInSettingsFolder(
        path, error, lockPatienceMs, onWait, [&](const FilePlace& place, std::string& reason) {
            return keepUnderLock(recording, place, reason);
        });
}

int32_t KeptScore(const std::string& path, int32_t settingsBest)
{
    Recording kept;
    // The kept game's score wins even when it is lower: with 1200 kept and a settings best of
    // 3000, a new game of 1500 is still worth keeping. Any refusal, damage included, falls back on
    // the settings.
    return ReadReplayFile(path, kept) ? kept.finalScore : settingsBest;
}

bool SaveKeptGameAndReport(const Tape& tape, int lockPatienceMs)
{
    // No game beat the score to beat, so the kept file is not even opened.
    if (!tape.haveBest) {
        return true;
    }
    std::string error;
    const auto sayWaiting = [] {
        std::fprintf(stderr,
                     "\nAnother program holds the lock on the folder of %s; waiting up to %d "
                     "seconds for it to keep the best game.\n",
                     kKeptGamePath,
                     kSettingsLockPatienceMs / 1000);
    };
    const bool kept = SaveKeptGame(tape.best, kKeptGamePath, error, lockPatienceMs, sayWaiting);
    if (!kept) {
        std::fprintf(
            stderr, "\nCan't keep the best game in %s: %s.\n", kKeptGamePath, error.c_str());
    }
    return kept;
}
