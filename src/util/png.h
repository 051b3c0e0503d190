// What a PNG file's bytes say of themselves, read before any decoder sees
// them: whether they are a PNG at all, the picture's size, and whether every
// chunk is there whole.
#pragma once

#include <cstdint>
#include <string>

// The width and height that the header's IHDR chunk declares; false if the
// bytes do not begin as a PNG does.
bool ReadPngSize(const std::string& bytes, uint32_t& width, uint32_t& height);

// Whether the chunks run whole, each with a matching CRC, up to the IEND
// chunk. libpng reports a file cut short or damaged on standard error by
// itself, as well as failing; refused here first, it says nothing.
bool PngIsWhole(const std::string& bytes);
