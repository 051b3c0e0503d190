// Loading the game's images: a file whose header declares a picture larger
// than the game can use is refused before it is decoded.
#include <gtest/gtest.h>

#include <filesystem>

#include "art.h"
#include "headless.h"
#include "util/util.h"

namespace {

namespace fs = std::filesystem;

class Images : public Headless {};

TEST_F(Images, PicturesBeyondTheLargestSizeAreRefusedByTheirHeader)
{
    const struct {
        int width, height;
        bool loads;
    } cases[] = {
        {kLargestImage, 1, true},
        {1, kLargestImage, true},
        {kLargestImage + 1, 1, false},
        {1, kLargestImage + 1, false},
    };
    const fs::path file
        = fs::temp_directory_path() / ("tolvane-image-" + std::to_string(getpid()) + ".png");
    for (const auto& c : cases) {
        Image image;
        image.width = c.width;
        image.height = c.height;
        image.pixels.assign(size_t(c.width) * c.height, 0x336699);
        std::string error;
        ASSERT_TRUE(writePng(file.string(), image, error)) << error;
        SDL_Surface* loaded = LoadImage(file.c_str());
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_EQ(loaded != nullptr, c.loads) << size;
        if (loaded != nullptr) {
            EXPECT_EQ(loaded->w, c.width);
            SDL_FreeSurface(loaded);
        } else {
            EXPECT_NE(std::string(SDL_GetError()).find(size + " pixels"), std::string::npos)
                << SDL_GetError();
        }
    }
    fs::remove(file);
}

}  // namespace
