// A PNG's signature, header and chunk structure.
#include "util/png.h"

#include <array>
#include <cstring>

namespace {

const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t bigEndian(const std::string& bytes, size_t at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// The CRC-32 that PNG chunks carry (ISO 3309, as in zlib).
uint32_t crc32(const char* data, size_t size)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> made{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            made[n] = c;
        }
        return made;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

}  // namespace

// The signature, then the IHDR chunk with the width and height as
// big-endian 32-bit numbers.
bool ReadPngSize(const std::string& bytes, uint32_t& width, uint32_t& height)
{
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0
        || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        return false;
    }
    width = bigEndian(bytes, 16);
    height = bigEndian(bytes, 20);
    return true;
}

// Each chunk: its length, its type, the data, and the CRC of type and data.
bool PngIsWhole(const std::string& bytes)
{
    size_t at = sizeof kSignature;
    while (bytes.size() >= at + 12) {
        const uint32_t length = bigEndian(bytes, at);
        if (length > bytes.size() - at - 12) {
            return false;
        }
        if (crc32(bytes.data() + at + 4, length + 4) != bigEndian(bytes, at + 8 + length)) {
            return false;
        }
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) {
            return true;
        }
        at += 12 + size_t(length);
    }
    return false;
}
