// Fuzzes the replay reader: any bytes must be read or refused without a
// fault, a refusal must leave the recording as it was and say why, and
// what is read must be written back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Recording recording;
    recording.finalScore = -77;
    const ReplayCheck check = DecodeReplay(bytes, recording);
    if (!check) {
        if (check.why.empty() || recording.finalScore != -77) {
            std::abort();
        }
        return 0;
    }
    if (EncodeReplay(recording) != bytes) {
        std::abort();
    }
    return 0;
}
