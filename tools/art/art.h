// The game's images, the browser page's variants of them, and its icons,
// drawn from code so that they can be remade exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "icon_sizes.h"

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
    std::vector<uint8_t> alpha;    // 0 clear .. 255 opaque, row by row; empty: all opaque
};

struct ArtFile {
    std::string name;  // file name in its folder: data/art/, data/icons/ or data/web/
    Image image;
};

// One for each entry of kImageFiles (src/objects/object.h), in its order.
// Text on the title is set in the face fontconfig matches for Courier New
// Bold. An empty list, with the reason in `error`, if the font cannot be
// opened or an entry has no drawing here.
std::vector<ArtFile> makeAllArt(std::string& error);

// The icon, `size` pixels square: the ship on a rounded tile of night sky,
// clear around the tile.
Image makeIcon(int size);

inline constexpr int kWindowIconSize = 64;

// The theme's icons, named "NxN.png" (for data/icons/), and the window's,
// named "icon.png" (for data/art/, beside the images the game loads).
std::vector<ArtFile> makeThemeIcons();
ArtFile makeWindowIcon();

// The browser page's icons (its web app manifest), also for data/icons/:
// "web-N.png" as makeIcon draws them, and "web-maskable-N.png", the same
// picture shrunk into the middle 80 % (the part every launcher's mask
// keeps) over the tile's night sky to the edges. Their sizes,
// kWebIconSizes and kWebMaskableIconSize, are in icon_sizes.h (from
// dist/app.conf, which the page's manifest is checked against).
Image makeMaskableIcon(int size);
std::vector<ArtFile> makeWebIcons();

// The page's colours, from the art: the sky at the top of the icon's tile
// (the browser's bar) and the night behind everything (its background).
inline constexpr uint32_t kWebThemeColour = 0x2A1E5C;
inline constexpr uint32_t kWebBackgroundColour = 0x07091A;

// A title's list of controls, line by line as it is drawn (the controls,
// then what they do), and its line on how to start.
struct TitleKeyLine {
    const char* keys;
    const char* action;
};
struct TitleWords {
    std::vector<TitleKeyLine> lines;
    const char* play;
};
// The keyboard's, on the game's own title; the touch controls', on the
// browser page's title for touch screens.
TitleWords keyboardTitle();
TitleWords touchTitle();

// The browser page's variants of the game's images, each for one kind of
// device, for data/web/: the page hands the game the one for its device in
// place of the image of the same name without the suffix ("title-touch.png"
// as "title.png"; web/page/page.js). Empty, with the reason in `error`, if
// the font cannot be opened.
std::vector<ArtFile> makePageArt(std::string& error);

// RGB PNG, or RGBA when the image has an alpha channel; false with the
// reason in `error` on failure.
bool writePng(const std::string& path, const Image& image, std::string& error);
