// Procedural art: a calm starfield, pixel-art sprites and the title card.
#include "art.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <png.h>
#include <stdexcept>

#include "game/font.h"
#include "objects/object.h"
#include "platform/font_lookup.h"
#include "title_lines.h"

namespace {

// Every sprite sits on a box of this colour, the playfield's own, so that
// the box vanishes against the background at every alpha.
constexpr uint32_t kSpace = 0x07091A;

struct Rgb {
    double r, g, b;
};

Rgb unpack(uint32_t c)
{
    return {double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)};
}

uint32_t pack(Rgb c)
{
    auto channel = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// Mixes `colour` over the pixel by `amount` (0 keeps it, 1 replaces it).
void blend(Image& image, int x, int y, uint32_t colour, double amount)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || amount <= 0) {
        return;
    }
    amount = std::min(amount, 1.0);
    uint32_t& pixel = image.pixels[size_t(y) * image.width + x];
    const Rgb a = unpack(pixel);
    const Rgb b = unpack(colour);
    pixel = pack(
        {a.r + (b.r - a.r) * amount, a.g + (b.g - a.g) * amount, a.b + (b.b - a.b) * amount});
}

Image blank(int width, int height, uint32_t colour)
{
    return Image{width, height, std::vector<uint32_t>(size_t(width) * height, colour), {}};
}

// A small fixed generator: the art must not depend on the C library's rand().
struct Lcg {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double unit() { return next() / double(1u << 24); }
    int below(int n) { return int(next() % uint32_t(n)); }
};

// Sparse stars, a few of them bright with a cross glint. The strip at the
// top, where the score line is written, gets only the faintest.
void drawStars(Image& image, uint32_t seed, int count)
{
    Lcg rng{seed};
    const uint32_t tints[] = {0xFFFFFF, 0xBFD4FF, 0xFFE9C4, 0xC8FFF4};
    for (int i = 0; i < count; ++i) {
        const int x = rng.below(image.width);
        const int y = rng.below(image.height);
        const uint32_t tint = tints[rng.below(4)];
        double brightness = 0.15 + 0.55 * rng.unit() * rng.unit();
        if (y < 34) {
            brightness = std::min(brightness, 0.22);
        }
        blend(image, x, y, tint, brightness);
        if (y >= 34 && rng.below(18) == 0) {
            blend(image, x, y, tint, 0.95);
            for (int d = 1; d <= 2; ++d) {
                const double glint = 0.45 / d;
                blend(image, x - d, y, tint, glint);
                blend(image, x + d, y, tint, glint);
                blend(image, x, y - d, tint, glint);
                blend(image, x, y + d, tint, glint);
            }
        }
    }
}

// A faint violet and teal haze across the middle band, kept dim enough that
// a sprite's box over it cannot be made out.
void drawHaze(Image& image)
{
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double u = x / 640.0;
            const double v = y / 480.0;
            const double band
                = std::exp(-std::pow((v - 0.55 + 0.18 * std::sin(u * 5.1)) / 0.22, 2));
            const double ripple = 0.5 + 0.5 * std::sin(u * 11.0 + std::sin(v * 7.0) * 2.0);
            const double violet = band * (0.6 + 0.4 * ripple);
            const double teal = band * (1.0 - ripple) * 0.7;
            blend(image, x, y, 0x2A1850, violet * 0.16);
            blend(image, x, y, 0x0E3440, teal * 0.12);
        }
    }
}

Image makeBackground()
{
    Image image = blank(640, 480, kSpace);
    drawHaze(image);
    drawStars(image, 0x70A1u, 260);
    return image;
}

// Pixel art from rows of palette letters; '.' is the playfield's colour.
Image fromPixelArt(const std::vector<std::string>& rows, const std::map<char, uint32_t>& palette,
                   int scale)
{
    const int width = int(rows.front().size());
    Image image = blank(width * scale, int(rows.size()) * scale, kSpace);
    for (size_t y = 0; y < rows.size(); ++y) {
        if (int(rows[y].size()) != width) {
            throw std::logic_error("pixel art rows differ in length");
        }
        for (int x = 0; x < width; ++x) {
            const char c = rows[y][size_t(x)];
            if (c == '.') {
                continue;
            }
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    blend(image, x * scale + dx, int(y) * scale + dy, palette.at(c), 1.0);
                }
            }
        }
    }
    return image;
}

const std::vector<std::string> kShip = {
    ".........WW.........",
    "........WCCW........",
    "........CYYC........",
    ".......BCYYCB.......",
    ".......BCCCCB.......",
    "......BCCWWCCB......",
    "......BCCCCCCB......",
    ".G....BCCCCCCB....G.",
    ".G...BCCCCCCCCB...G.",
    ".GB.BCCCWWWWCCCB.BG.",
    ".GBBCCCCCCCCCCCCBBG.",
    "GBBCCCCBBBBBBCCCCBBG",
    "GBCCCB.BRRRRB.BCCCBG",
    "GB.BB..BRYYRB..BB.BG",
    "G.......RYYR.......G",
    ".........YY.........",
};

const std::map<char, uint32_t> kShipColours = {
    {'W', 0xF2FBFF},
    {'C', 0x3FB8E8},
    {'B', 0x1E5C9A},
    {'Y', 0xFFE36E},
    {'R', 0xFF7A2E},
    {'G', 0x9AA7B8},
};

const std::vector<std::string> kEnemy = {
    "....P........P....",
    ".....P......P.....",
    "....PMMMMMMMMP....",
    "...PMMMMMMMMMMP...",
    "..PMMEEMMMMEEMMP..",
    ".PMMMEWMMMMEWMMMP.",
    "PMMMMMMMMMMMMMMMMP",
    "PMMPMMMMMMMMMMPMMP",
    "PMP.PMMMMMMMMP.PMP",
    "PP..PMLLLLLLMP..PP",
    "P...PMMMMMMMMP...P",
    "....PP.PMMP.PP....",
    "...PP..P..P..PP...",
    "..PP..........PP..",
};

const std::map<char, uint32_t> kEnemyColours = {
    {'P', 0x7A1F8C},
    {'M', 0xD2449E},
    {'E', 0xFFD23C},
    {'W', 0xFFFFFF},
    {'L', 0x8CFF5A},
};

// The player's bolt, 4 wide, brightest along its core, with a glowing head
// at the top, fading towards its tail.
Image makeBolt(uint32_t edge, uint32_t core, uint32_t head)
{
    Image image = blank(4, 12, kSpace);
    for (int y = 0; y < 12; ++y) {
        const int fromHead = y;
        const double strength = 1.0 - fromHead / 14.0;
        const bool tip = fromHead == 0;
        blend(image, 0, y, edge, tip ? 0.0 : strength * 0.85);
        blend(image, 3, y, edge, tip ? 0.0 : strength * 0.85);
        blend(image, 1, y, fromHead < 3 ? head : core, strength);
        blend(image, 2, y, fromHead < 3 ? head : core, strength);
    }
    return image;
}

// The enemy's bolt, in the player's bolt's box: most deaths come from it
// and it crosses the screen in well under a second, so it is lit at full
// strength from end to end, a white-hot core between red edges, white at
// the falling head.
Image makeEnemyBolt()
{
    Image image = blank(4, 12, kSpace);
    for (int y = 0; y < 12; ++y) {
        const int fromHead = 11 - y;
        const uint32_t core = fromHead < 4 ? 0xFFFFFF : 0xFFF07A;
        const double edge = fromHead == 0 ? 0.0 : 1.0;
        blend(image, 0, y, 0xFF2A1A, edge);
        blend(image, 3, y, 0xFF2A1A, edge);
        blend(image, 1, y, core, 1.0);
        blend(image, 2, y, core, 1.0);
    }
    return image;
}

// Mask of a text line set in the game's face; its alpha drives the colour.
SDL_Surface* renderText(TTF_Font* font, const char* text)
{
    const SDL_Color white = {255, 255, 255, 0};
    return TTF_RenderText_Blended(font, text, white);
}

double maskAt(SDL_Surface* mask, int x, int y)
{
    const auto* row = static_cast<const uint8_t*>(mask->pixels) + y * mask->pitch;
    Uint32 value;
    std::memcpy(&value, row + x * 4, 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, mask->format, &r, &g, &b, &a);
    return a / 255.0;
}

// Draws the text with its top-left at (x, y); the colour may vary down the
// glyphs (`bottom` at their foot), and a dark shadow sets it off the stars.
void stamp(Image& image, TTF_Font* font, const char* text, int x, int y, uint32_t top,
           uint32_t bottom, int shadow)
{
    SDL_Surface* mask = renderText(font, text);
    if (mask == nullptr) {
        return;
    }
    SDL_LockSurface(mask);
    for (int pass = shadow > 0 ? 0 : 1; pass < 2; ++pass) {
        const int offset = pass == 0 ? shadow : 0;
        for (int my = 0; my < mask->h; ++my) {
            const double t = mask->h > 1 ? my / double(mask->h - 1) : 0.0;
            const Rgb a = unpack(top);
            const Rgb b = unpack(bottom);
            const uint32_t colour = pass == 0
                ? 0x000000
                : pack({a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t});
            for (int mx = 0; mx < mask->w; ++mx) {
                blend(image,
                      x + mx + offset,
                      y + my + offset,
                      colour,
                      maskAt(mask, mx, my) * (pass == 0 ? 0.8 : 1.0));
            }
        }
    }
    SDL_UnlockSurface(mask);
    SDL_FreeSurface(mask);
}

int textWidth(TTF_Font* font, const char* text)
{
    int w = 0, h = 0;
    TTF_SizeText(font, text, &w, &h);
    return w;
}

void stampCentred(Image& image, TTF_Font* font, const char* text, int y, uint32_t top,
                  uint32_t bottom, int shadow)
{
    stamp(image, font, text, (image.width - textWidth(font, text)) / 2, y, top, bottom, shadow);
}

// A soft glow behind the name, so it reads as lit rather than pasted on.
void glow(Image& image, int cx, int cy, int rx, int ry, uint32_t colour, double strength)
{
    for (int y = cy - ry * 2; y <= cy + ry * 2; ++y) {
        for (int x = cx - rx * 2; x <= cx + rx * 2; ++x) {
            const double dx = (x - cx) / double(rx);
            const double dy = (y - cy) / double(ry);
            blend(image, x, y, colour, strength * std::exp(-(dx * dx + dy * dy)));
        }
    }
}

void paste(Image& image, const Image& sprite, int left, int top)
{
    for (int y = 0; y < sprite.height; ++y) {
        for (int x = 0; x < sprite.width; ++x) {
            const uint32_t c = sprite.pixels[size_t(y) * sprite.width + x];
            if (c != kSpace) {
                blend(image, left + x, top + y, c, 1.0);
            }
        }
    }
}

// The title's three faces: the name, the tagline and the list.
struct TitleFonts {
    TTF_Font* big;
    TTF_Font* small;
    TTF_Font* body;
};

Image makeTitle(const TitleFonts& fonts, const TitleWords& words)
{
    Image image = makeBackground();
    glow(image, 320, 128, 230, 48, 0x5A2A8C, 0.35);
    stampCentred(image, fonts.big, "TOLVANE", 78, 0xFFF2A8, 0xFF8A1E, 4);
    stampCentred(
        image, fonts.small, "hold the line at the bottom of the sky", 182, 0x9FC8FF, 0x9FC8FF, 2);

    paste(image, fromPixelArt(kEnemy, kEnemyColours, 3), 34, 100);
    paste(image, fromPixelArt(kShip, kShipColours, 3), 546, 98);

    int y = 236;
    for (const TitleKeyLine& line : words.lines) {
        stamp(image, fonts.body, line.keys, 130, y, 0x6FE3FF, 0x3FB8E8, 2);
        stamp(image, fonts.body, line.action, 330, y, 0xE8ECF4, 0xB8C0D0, 2);
        y += 30;
    }
    stampCentred(image, fonts.body, words.play, 426, 0xFFE36E, 0xFFB030, 2);
    return image;
}

struct Rgba {
    uint32_t rgb;
    double alpha;  // 0..1
};

// Whether (u, v) lies in the square [low, high]² with corners of radius r.
bool inRoundedSquare(double u, double v, double low, double high, double r)
{
    const double dx = std::max({low + r - u, 0.0, u - (high - r)});
    const double dy = std::max({low + r - v, 0.0, v - (high - r)});
    return u >= low && u <= high && v >= low && v <= high && dx * dx + dy * dy <= r * r;
}

// Night sky from the top (t = 0) to the bottom (t = 1), lighter at the top.
uint32_t skyAt(double t)
{
    const Rgb top = unpack(kWebThemeColour);
    const Rgb bottom = unpack(kSpace);
    t = std::clamp(t, 0.0, 1.0);
    return pack({top.r + (bottom.r - top.r) * t,
                 top.g + (bottom.g - top.g) * t,
                 top.b + (bottom.b - top.b) * t});
}

// The icon as a picture on the unit square, (0, 0) top left.
Rgba iconAt(double u, double v)
{
    constexpr double kTileLow = 0.03, kTileHigh = 0.97, kCorner = 0.2, kRim = 0.035;
    if (!inRoundedSquare(u, v, kTileLow, kTileHigh, kCorner)) {
        return {0, 0.0};
    }
    // The ship, 20 x 16 art cells, standing on the tile's lower part.
    constexpr double kShipLeft = 0.17, kShipWidth = 0.66, kShipBottom = 0.86;
    const double cell = kShipWidth / 20;
    const int column = int(std::floor((u - kShipLeft) / cell));
    const int row = int(std::floor((v - (kShipBottom - 16 * cell)) / cell));
    if (column >= 0 && column < 20 && row >= 0 && row < 16) {
        const char c = kShip[size_t(row)][size_t(column)];
        if (c != '.') {
            return {kShipColours.at(c), 1.0};
        }
    }
    // One of its missiles on the way up, white at the head.
    if (std::abs(u - 0.5) <= 0.035 && v >= 0.12 && v <= 0.33) {
        return {v < 0.17 ? 0xFFFFFFu : 0xBFF4FFu, 1.0};
    }
    if (!inRoundedSquare(u, v, kTileLow + kRim, kTileHigh - kRim, kCorner - kRim)) {
        return {0x3FB8E8, 1.0};
    }
    // Night sky, lighter towards the top.
    return {skyAt((v - kTileLow) / (kTileHigh - kTileLow)), 1.0};
}

// The maskable icon: the icon in the middle 80 %, sky everywhere else.
Rgba maskableIconAt(double u, double v)
{
    constexpr double kSafe = 0.8;
    const Rgba icon = iconAt((u - 0.5) / kSafe + 0.5, (v - 0.5) / kSafe + 0.5);
    if (icon.alpha > 0) {
        return icon;
    }
    return {skyAt(v), 1.0};
}

// Each pixel averages 4 x 4 samples, so edges stay smooth at every size;
// colour is weighted by coverage, so the clear part adds no dark fringe.
Image drawIcon(int size, Rgba (*at)(double, double))
{
    constexpr int kSamples = 4;
    Image image = blank(size, size, 0);
    image.alpha.assign(size_t(size) * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba c = at((x + (sx + 0.5) / kSamples) / size,
                                      (y + (sy + 0.5) / kSamples) / size);
                    const Rgb rgb = unpack(c.rgb);
                    r += rgb.r * c.alpha;
                    g += rgb.g * c.alpha;
                    b += rgb.b * c.alpha;
                    covered += c.alpha;
                }
            }
            const size_t i = size_t(y) * size + x;
            if (covered > 0) {
                image.pixels[i] = pack({r / covered, g / covered, b / covered});
            }
            image.alpha[i] = uint8_t(std::lround(255 * covered / (kSamples * kSamples)));
        }
    }
    return image;
}

}  // namespace

// The keys of dist/keys.tsv, in the title column's fewer words: the title
// has room for one short line each (cmake/generate.py). C, a practice aid
// held in play, has none, and is left to the README and the page.
TitleWords keyboardTitle()
{
    return {{std::begin(kKeyboardTitleLines), std::end(kKeyboardTitleLines)}, kKeyboardTitlePlay};
}

// The buttons by their names, as the font has none of their symbols: a
// line for each touch control of dist/keys.tsv (cmake/generate.py).
TitleWords touchTitle()
{
    return {{std::begin(kTouchTitleLines), std::end(kTouchTitleLines)}, kTouchTitlePlay};
}

Image makeIcon(int size)
{
    return drawIcon(size, iconAt);
}

Image makeMaskableIcon(int size)
{
    return drawIcon(size, maskableIconAt);
}

std::vector<ArtFile> makeWebIcons()
{
    std::vector<ArtFile> files;
    for (int size : kWebIconSizes) {
        files.push_back({"web-" + std::to_string(size) + ".png", makeIcon(size)});
    }
    const int maskable = kWebMaskableIconSize;
    files.push_back(
        {"web-maskable-" + std::to_string(maskable) + ".png", makeMaskableIcon(maskable)});
    return files;
}

std::vector<ArtFile> makeThemeIcons()
{
    std::vector<ArtFile> files;
    for (int size : kIconSizes) {
        files.push_back(
            {std::to_string(size) + "x" + std::to_string(size) + ".png", makeIcon(size)});
    }
    return files;
}

ArtFile makeWindowIcon()
{
    return {"icon.png", makeIcon(kWindowIconSize)};
}

namespace {

// The drawing of each of the game's image slots; false for a slot it has
// none for.
bool draw(SDL_Surface** slot, const TitleFonts& fonts, Image& image)
{
    if (slot == &img_background) {
        image = makeBackground();
    } else if (slot == &img_enemy) {
        image = fromPixelArt(kEnemy, kEnemyColours, 2);
    } else if (slot == &img_player) {
        image = fromPixelArt(kShip, kShipColours, 2);
    } else if (slot == &img_missile) {
        image = makeBolt(0x1FA8D8, 0xBFF4FF, 0xFFFFFF);
    } else if (slot == &img_enemyMissile) {
        image = makeEnemyBolt();
    } else if (slot == &img_title) {
        image = makeTitle(fonts, keyboardTitle());
    } else {
        return false;
    }
    return true;
}

using DrawWithFonts = std::vector<ArtFile> (*)(const TitleFonts&, std::string& error);

// Opens the title's faces, set in the face fontconfig matches for Courier
// New Bold, for `drawAll` and closes them after; nothing, with the reason in
// `error`, if one cannot be opened.
std::vector<ArtFile> withTitleFonts(DrawWithFonts drawAll, std::string& error)
{
    std::vector<ArtFile> files;
    const std::string fontFile = FindFontFile(kFontFallbackPattern);
    if (TTF_Init() == -1) {
        error = TTF_GetError();
        return files;
    }
    const TitleFonts fonts{TTF_OpenFont(fontFile.c_str(), 92),
                           TTF_OpenFont(fontFile.c_str(), 16),
                           TTF_OpenFont(fontFile.c_str(), 20)};
    if (fonts.big != nullptr && fonts.small != nullptr && fonts.body != nullptr) {
        files = drawAll(fonts, error);
    } else {
        error = "no font to set the title in";
    }
    for (TTF_Font* font : {fonts.big, fonts.small, fonts.body}) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
    TTF_Quit();
    return files;
}

}  // namespace

std::vector<ArtFile> makeAllArt(std::string& error)
{
    return withTitleFonts(
        [](const TitleFonts& fonts, std::string& error) {
            std::vector<ArtFile> files;
            for (const ImageFile& file : kImageFiles) {
                Image image;
                if (!draw(file.slot, fonts, image)) {
                    error = std::string("no drawing for ") + file.name;
                    return std::vector<ArtFile>{};
                }
                files.push_back({file.name, std::move(image)});
            }
            return files;
        },
        error);
}

// One line a variant: its file name, what it is drawn from.
std::vector<ArtFile> makePageArt(std::string& error)
{
    return withTitleFonts(
        [](const TitleFonts& fonts, std::string&) {
            return std::vector<ArtFile>{
                {"title-touch.png", makeTitle(fonts, touchTitle())},
            };
        },
        error);
}

bool writePng(const std::string& path, const Image& image, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    const bool withAlpha = !image.alpha.empty();
    png.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes;
    bytes.reserve(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t c = image.pixels[i];
        bytes.push_back(uint8_t(c >> 16));
        bytes.push_back(uint8_t(c >> 8));
        bytes.push_back(uint8_t(c));
        if (withAlpha) {
            bytes.push_back(image.alpha[i]);
        }
    }
    if (png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
        error = png.message;
        return false;
    }
    return true;
}
