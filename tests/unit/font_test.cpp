// The font: where the Windows path cannot exist, the face fontconfig
// matches for Courier New Bold, opened at 24 points.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "game/font.h"
#include "platform/font_lookup.h"

namespace {

TEST(Font, FallsBackToTheFaceFontconfigMatchesForCourierNewBold)
{
    const std::string file = FindFontFile(kFontFallbackPattern);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::filesystem::exists(file)) << file;

    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = openGameFont();
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(TTF_FontFaceIsFixedWidth(font)) << TTF_FontFaceFamilyName(font);
    EXPECT_NE(TTF_FontFaceStyleName(font), nullptr);
    // 24 points: a line of the score text stands between 24 and 32 pixels.
    EXPECT_GE(TTF_FontHeight(font), 24);
    EXPECT_LE(TTF_FontHeight(font), 32);
    TTF_CloseFont(font);
    TTF_Quit();
}

// A regular file at the font's own path that is no font: SDL_ttf is handed
// the opened file, refuses it and closes it (the sanitizers' build would
// show a file left open as a leak), and the face fontconfig matches is used.
TEST(Font, AFileAtTheFontsPathThatIsNoFontFallsBackToFontconfig)
{
    const std::filesystem::path was = std::filesystem::current_path();
    const std::filesystem::path here
        = std::filesystem::temp_directory_path() / ("tolvane-font-" + std::to_string(getpid()));
    std::filesystem::create_directories(here / std::filesystem::path(kFontPath).parent_path());
    std::ofstream(here / kFontPath) << "not a font\n";
    std::filesystem::current_path(here);
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = openGameFont();
    std::filesystem::current_path(was);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(TTF_FontFaceIsFixedWidth(font));
    TTF_CloseFont(font);
    TTF_Quit();
    std::filesystem::remove_all(here);
}

}  // namespace
