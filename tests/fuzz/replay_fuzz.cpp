// Fuzzes the replay reader: any bytes must be read or refused without a
// fault, a refusal must leave the recording as it was and say why, and
// what is read must be written back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/replay_file.h"

static void readOrRefuse(const std::string& bytes)
{
    Recording recording;
    recording.finalScore = -77;
    const ReplayCheck check = DecodeReplay(bytes, recording);
    if (!check) {
        if (check.why.empty() || recording.finalScore != -77) {
            std::abort();
        }
        return;
    }
    if (EncodeReplay(recording) != bytes) {
        std::abort();
    }
}

// The bytes as they are, and again with the header's length and the
// checksum made to fit them: few changed bytes keep a checksum right, and
// the body's reading is where the bounds are.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    readOrRefuse(bytes);
    if (size >= kReplayFraming) {
        const size_t body = size - kReplayFraming;
        for (int i = 0; i < 4; ++i) {
            bytes[10 + i] = static_cast<char>((body >> (8 * i)) & 0xFF);
        }
        const uint32_t sum = ReplayChecksum(bytes, size - 4);
        for (int i = 0; i < 4; ++i) {
            bytes[size - 4 + i] = static_cast<char>((sum >> (8 * i)) & 0xFF);
        }
        readOrRefuse(bytes);
    }
    return 0;
}
