// The game's six images, drawn from code so that they can be remade exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
};

struct ArtFile {
    std::string name;  // file name under data/art/
    Image image;
};

// All six, in the order the game loads them. Text on the title is set in the
// face fontconfig matches for Courier New Bold; returns an empty list if the
// font cannot be opened.
std::vector<ArtFile> makeAllArt();

// RGB PNG; false with the reason in `error` on failure.
bool writePng(const std::string& path, const Image& image, std::string& error);
