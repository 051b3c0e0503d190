// Loading the game's images: only a regular PNG file of a size the game can
// use reaches a decoder; anything else is refused by what it is, by its
// size, by its content or by the picture size its header declares.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "art.h"
#include "child_output.h"
#include "crafted_images.h"
#include "headless.h"
#include "util/util.h"

namespace {

namespace fs = std::filesystem;

class Images : public Headless {
protected:
    void SetUp() override
    {
        Headless::SetUp();
        folder = fs::temp_directory_path() / ("tolvane-image-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        fs::remove_all(folder);
        Headless::TearDown();
    }

    fs::path writeImage(const std::string& name, int width, int height)
    {
        Image image;
        image.width = width;
        image.height = height;
        image.pixels.assign(size_t(width) * height, 0x336699);
        std::string error;
        const fs::path path = folder / name;
        EXPECT_TRUE(writePng(path.string(), image, error)) << error;
        return path;
    }

    fs::path folder;
};

TEST_F(Images, PicturesBeyondTheLargestSizeAreRefusedByTheirHeader)
{
    const struct {
        int width, height;
        int largest;  // kLargestImage: LoadImage; kLargestIcon: the icon's LoadPng
        bool loads;
    } cases[] = {
        {kLargestImage, 1, kLargestImage, true},
        {1, kLargestImage, kLargestImage, true},
        {kLargestImage + 1, 1, kLargestImage, false},
        {1, kLargestImage + 1, kLargestImage, false},
        {kLargestIcon, kLargestIcon, kLargestIcon, true},
        {kLargestIcon + 1, 1, kLargestIcon, false},
        {1, kLargestIcon + 1, kLargestIcon, false},
    };
    for (const auto& c : cases) {
        const fs::path file = writeImage("picture.png", c.width, c.height);
        SDL_Surface* loaded = c.largest == kLargestImage ? LoadImage(file.c_str())
                                                         : LoadPng(file.c_str(), c.largest);
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_EQ(loaded != nullptr, c.loads) << size << " within " << c.largest;
        if (loaded != nullptr) {
            EXPECT_EQ(loaded->w, c.width);
            SDL_FreeSurface(loaded);
        } else {
            EXPECT_NE(std::string(SDL_GetError()).find(size + " pixels"), std::string::npos)
                << SDL_GetError();
        }
    }
}

// What loading one file in a child process gave: the child is killed if it
// has not finished within its bound, as a FIFO would hold it, and its peak
// memory is measured across the load alone.
struct ChildLoad {
    bool finished = false;
    bool loaded = false;
    long peakGrowthKb = 0;
    std::string error;
};

ChildLoad loadInChild(const fs::path& path)
{
    const std::optional<std::string> out = OutputOfChild([&] {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        SDL_Surface* loaded = LoadImage(path.c_str());
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        return std::string(loaded != nullptr ? "1" : "0") + "\n"
            + std::to_string(after.ru_maxrss - before.ru_maxrss) + "\n" + SDL_GetError();
    });
    ChildLoad result;
    result.finished = out.has_value();
    const size_t first = out ? out->find('\n') : std::string::npos;
    const size_t second
        = out && first != std::string::npos ? out->find('\n', first + 1) : std::string::npos;
    if (second != std::string::npos) {
        result.loaded = (*out)[0] == '1';
        result.peakGrowthKb = std::stol(out->substr(first + 1, second - first - 1));
        result.error = out->substr(second + 1);
    }
    return result;
}

// Small files declaring huge pictures crashed the GIF decoder or took
// gigabytes; a FIFO held the start; none of them reaches a decoder now, nor
// does a PNG cut short, which libpng would report on standard error itself.
TEST_F(Images, WhatIsNotASmallRegularPngFileIsRefusedBeforeItIsDecoded)
{
    const auto bytes = [](std::string content) {
        return
            [content](const fs::path& path) { std::ofstream(path, std::ios::binary) << content; };
    };
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* error;  // the whole of SDL's error
    } cases[] = {
        {"a GIF claiming 16384 x 16384", bytes(CraftedGif(16384, 16384)), "not a PNG picture"},
        {"a GIF claiming 16383 x 16383", bytes(CraftedGif(16383, 16383)), "not a PNG picture"},
        {"a JPEG claiming 16000 x 16000", bytes(CraftedJpeg(16000, 16000)), "not a PNG picture"},
        {"a PNG cut short",
         [this](const fs::path& path) {
             writeImage("whole.png", 64, 64);
             fs::copy_file(folder / "whole.png", path, fs::copy_options::overwrite_existing);
             CutInHalf(path);
         },
         "a PNG picture cut short or damaged"},
        {"a PNG with its first byte changed",
         [this](const fs::path& path) {
             fs::rename(writeImage("whole.png", 64, 64), path);
             ChangeFirstByte(path);
         },
         "not a PNG picture"},
        {"a PNG file of 17 MB",
         [this](const fs::path& path) {
             fs::rename(writeImage("whole.png", 8, 8), path);
             fs::resize_file(path, 17 << 20);
         },
         "17825792 bytes, more than 16777216"},
        {"a FIFO",
         [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "a FIFO, not a regular file"},
        {"a folder",
         [](const fs::path& path) { fs::create_directory(path); },
         "a folder, not a regular file"},
        {"a link to a device",
         [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
         "a character device, not a regular file"},
    };
    const long kPeakGrowthBoundKb = 32 * 1024;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder / ("enemy" + std::to_string(index++) + ".png");
        c.make(path);
        const ChildLoad result = loadInChild(path);
        EXPECT_TRUE(result.finished) << "blocked, ran out of memory or crashed";
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.error, c.error);
        EXPECT_LT(result.peakGrowthKb, kPeakGrowthBoundKb);
    }
}

}  // namespace
