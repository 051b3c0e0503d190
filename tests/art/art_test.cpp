// The committed images are what the generator makes, and fit the game's use.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstring>
#include <map>

#include "art.h"

namespace {

// A PNG read to 0xRRGGBB pixels, or an empty image.
Image readPng(const std::string& path)
{
    Image image;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        return image;
    }
    SDL_PixelFormat format{};
    format.BitsPerPixel = 32;
    format.BytesPerPixel = 4;
    format.Rmask = 0xFF0000;
    format.Gmask = 0xFF00;
    format.Bmask = 0xFF;
    format.Rshift = 16;
    format.Gshift = 8;
    format.Bshift = 0;
    SDL_Surface* rgb = SDL_ConvertSurface(loaded, &format, SDL_SWSURFACE);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) {
        return image;
    }
    image.width = rgb->w;
    image.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        for (int x = 0; x < rgb->w; ++x) {
            uint32_t value;
            std::memcpy(
                &value, static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 4, 4);
            image.pixels.push_back(value & 0xFFFFFF);
        }
    }
    SDL_FreeSurface(rgb);
    return image;
}

class Art : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (ArtFile& file : makeAllArt()) {
            made[file.name] = std::move(file.image);
        }
    }
    static std::map<std::string, Image> made;
};

std::map<std::string, Image> Art::made;

TEST_F(Art, GeneratorRemakesTheCommittedImagesExactly)
{
    ASSERT_EQ(made.size(), 6u);
    for (const auto& [name, image] : made) {
        const Image committed = readPng(std::string(TOLVANE_SOURCE_DIR) + "/data/art/" + name);
        ASSERT_EQ(committed.width, image.width) << name;
        ASSERT_EQ(committed.height, image.height) << name;
        size_t differing = 0;
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            differing += committed.pixels[i] != image.pixels[i];
        }
        EXPECT_EQ(differing, 0u) << name << ": run tolvane-art data/art to remake it";
    }
}

TEST_F(Art, ImagesFitHowTheGameDrawsThem)
{
    for (const char* full : {"background.png", "title.png"}) {
        EXPECT_EQ(made[full].width, 640) << full;
        EXPECT_EQ(made[full].height, 480) << full;
    }
    // Enemy missiles are centred by the player missile's width.
    EXPECT_EQ(made["enemymissile.png"].width, made["missile.png"].width);
    EXPECT_GE(made["you.png"].width, 32);
    EXPECT_LE(made["you.png"].width, 48);

    // Sprites are drawn as whole rectangles: their box must be the colour
    // the playfield is mostly made of, so that it cannot be seen.
    std::map<uint32_t, int> histogram;
    for (uint32_t c : made["background.png"].pixels) {
        ++histogram[c];
    }
    const uint32_t base
        = std::max_element(histogram.begin(), histogram.end(), [](auto& a, auto& b) {
              return a.second < b.second;
          })->first;
    for (const char* sprite : {"you.png", "enemy.png"}) {
        const Image& image = made[sprite];
        EXPECT_EQ(image.pixels.front(), base) << sprite;
        EXPECT_EQ(image.pixels.back(), base) << sprite;
    }
    // Boxes are tight: every edge row and column holds part of the figure.
    for (const char* sprite : {"you.png", "enemy.png", "missile.png", "enemymissile.png"}) {
        const Image& image = made[sprite];
        auto lit = [&](int x, int y) { return image.pixels[size_t(y) * image.width + x] != base; };
        bool top = false, bottom = false, left = false, right = false;
        for (int x = 0; x < image.width; ++x) {
            top |= lit(x, 0);
            bottom |= lit(x, image.height - 1);
        }
        for (int y = 0; y < image.height; ++y) {
            left |= lit(0, y);
            right |= lit(image.width - 1, y);
        }
        EXPECT_TRUE(top && bottom && left && right) << sprite;
    }
}

}  // namespace
