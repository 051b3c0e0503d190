// Small files that declare huge pictures in formats other than PNG, as the
// image decoders of SDL_image read them: the pictures a test puts under the
// game's image names to see that no decoder but PNG's ever gets them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A GIF of 35 bytes whose screen and only image claim width x height.
inline std::string CraftedGif(uint16_t width, uint16_t height)
{
    const auto le = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    std::string gif = "GIF89a" + le(width) + le(height);
    gif += std::string("\x80\x00\x00", 3);              // two-colour table follows
    gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);  // black, white
    gif += std::string("\x2C\x00\x00\x00\x00", 5) + le(width) + le(height) + '\0';
    gif += std::string("\x02\x02\x44\x01\x00\x3B", 6);  // LZW data, end, trailer
    return gif;
}

// A baseline grey JPEG claiming width x height, with a few blocks of data.
inline std::string CraftedJpeg(uint16_t width, uint16_t height)
{
    const auto be = [](uint16_t v) { return std::string{char(v >> 8), char(v & 0xFF)}; };
    std::string jpeg("\xFF\xD8", 2);
    jpeg += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');  // quantisation
    jpeg += std::string("\xFF\xC0\x00\x0B\x08", 5) + be(height) + be(width)
        + std::string("\x01\x01\x11\x00", 4);  // one component
    // One-code Huffman tables: DC difference 0 and AC end of block.
    const std::string oneCode = std::string("\x01", 1) + std::string(15, '\0') + '\0';
    jpeg += std::string("\xFF\xC4\x00\x14\x00", 5) + oneCode;
    jpeg += std::string("\xFF\xC4\x00\x14\x10", 5) + oneCode;
    jpeg += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    jpeg += std::string(200, '\0') + std::string("\xFF\xD9", 2);
    return jpeg;
}

// Cuts the file at `path` to its first half: a picture cut short.
inline void CutInHalf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string whole(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() / 2);
}

// Changes the first byte of the file at `path` and nothing else: a real
// PNG's chunks, whole, behind a signature that is not PNG's.
inline void ChangeFirstByte(const std::filesystem::path& path)
{
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    const char first = char(file.get());
    file.seekp(0);
    file.put(char(first ^ 0x01));
}
