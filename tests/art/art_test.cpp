// The committed images are what the generator makes, and fit the game's use.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "art.h"
#include "key_rows.h"
#include "key_table.h"
#include "objects/object.h"

namespace {

// A PNG read to 0xRRGGBB pixels, with its alpha channel when the file has
// one; an empty image if it cannot be read.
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
    const bool withAlpha = loaded->format->Amask != 0;
    if (withAlpha) {
        format.Amask = 0xFF000000;
        format.Ashift = 24;
    }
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
            if (withAlpha) {
                image.alpha.push_back(uint8_t(value >> 24));
            }
        }
    }
    SDL_FreeSurface(rgb);
    return image;
}

class Art : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (ArtFile& file : makeAllArt(error)) {
            made[file.name] = std::move(file.image);
        }
    }
    static std::map<std::string, Image> made;
    static std::string error;
};

std::map<std::string, Image> Art::made;
std::string Art::error;

TEST_F(Art, GeneratorRemakesTheCommittedImagesExactly)
{
    ASSERT_EQ(made.size(), std::size(kImageFiles)) << error;
    std::vector<std::pair<std::string, const Image*>> images;
    for (const auto& [name, image] : made) {
        images.emplace_back("data/art/" + name, &image);
    }
    std::string pageError;
    const std::vector<ArtFile> pageArt = makePageArt(pageError);
    ASSERT_FALSE(pageArt.empty()) << pageError;
    // The page's build ships every file there: none but these.
    std::set<std::string> committed, expected;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TOLVANE_SOURCE_DIR) + "/data/web")) {
        committed.insert(entry.path().filename().string());
    }
    for (const ArtFile& file : pageArt) {
        images.emplace_back("data/web/" + file.name, &file.image);
        expected.insert(file.name);
    }
    EXPECT_EQ(committed, expected) << "data/web/ against makePageArt";
    for (const auto& [path, image] : images) {
        const Image committed = readPng(std::string(TOLVANE_SOURCE_DIR) + "/" + path);
        ASSERT_EQ(committed.width, image->width) << path;
        ASSERT_EQ(committed.height, image->height) << path;
        size_t differing = 0;
        for (size_t i = 0; i < image->pixels.size(); ++i) {
            differing += committed.pixels[i] != image->pixels[i];
        }
        EXPECT_EQ(differing, 0u) << path << ": run tolvane-art to remake it";
    }
}

// Where a pixel is wholly clear its colour is never seen, so only the
// colour of pixels with some cover has to match.
size_t differingPixels(const Image& committed, const Image& made)
{
    size_t differing = 0;
    for (size_t i = 0; i < made.pixels.size(); ++i) {
        const bool clear = !made.alpha.empty() && made.alpha[i] == 0;
        differing += (!clear && committed.pixels[i] != made.pixels[i])
            || (made.alpha.empty() ? !committed.alpha.empty()
                                   : committed.alpha[i] != made.alpha[i]);
    }
    return differing;
}

TEST(Icons, GeneratorRemakesTheCommittedIconsExactly)
{
    std::vector<std::pair<std::string, ArtFile>> icons;
    for (ArtFile& icon : makeThemeIcons()) {
        icons.emplace_back("data/icons/" + icon.name, std::move(icon));
    }
    icons.emplace_back("data/art/icon.png", makeWindowIcon());
    for (ArtFile& icon : makeWebIcons()) {
        icons.emplace_back("data/icons/" + icon.name, std::move(icon));
    }
    ASSERT_EQ(icons.size(), std::size(kIconSizes) + 1 + std::size(kWebIconSizes) + 1);
    for (const auto& [path, icon] : icons) {
        const Image committed = readPng(std::string(TOLVANE_SOURCE_DIR) + "/" + path);
        ASSERT_EQ(committed.width, icon.image.width) << path;
        ASSERT_EQ(committed.height, icon.image.height) << path;
        ASSERT_EQ(committed.alpha.size(), committed.pixels.size()) << path << " has no alpha";
        EXPECT_EQ(differingPixels(committed, icon.image), 0u)
            << path << ": run tolvane-art data/art data/icons to remake it";
    }
}

TEST(Icons, EverySizeIsInstalledAndIsATileOnAClearGround)
{
    // The sizes the install rules put into the icon theme.
    std::vector<int> installed;
    std::istringstream listed(TOLVANE_ICON_SIZES);
    for (int size; listed >> size;) {
        installed.push_back(size);
    }
    EXPECT_EQ(installed, std::vector<int>(std::begin(kIconSizes), std::end(kIconSizes)));
    // data/icons/ holds those sizes and the page's icons, and no others.
    std::set<std::string> committed;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TOLVANE_SOURCE_DIR) + "/data/icons")) {
        committed.insert(entry.path().filename().string());
    }
    std::set<std::string> expected;
    for (int size : installed) {
        expected.insert(std::to_string(size) + "x" + std::to_string(size) + ".png");
    }
    for (const ArtFile& icon : makeWebIcons()) {
        expected.insert(icon.name);
    }
    EXPECT_EQ(committed, expected) << "data/icons/ against the sizes in dist/app.conf";
    for (const ArtFile& icon : makeThemeIcons()) {
        const Image& image = icon.image;
        const int n = image.width;
        ASSERT_EQ(icon.name, std::to_string(n) + "x" + std::to_string(n) + ".png");
        ASSERT_EQ(image.height, n);
        auto alphaAt = [&](int x, int y) { return image.alpha[size_t(y) * n + x]; };
        for (const auto& [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}}) {
            EXPECT_EQ(alphaAt(x, y), 0) << icon.name << " corner " << x << "," << y;
        }
        EXPECT_EQ(alphaAt(n / 2, n / 2), 255) << icon.name;
        EXPECT_EQ(alphaAt(n / 2, n / 10), 255) << icon.name;
    }
}

// The page's manifest names these sizes; a launcher's mask may cut anything
// outside the middle, so the maskable one is opaque to its edges.
TEST(Icons, TheWebIconsAreTheManifestsSizesAndTheMaskableOneIsFullBleed)
{
    const std::vector<ArtFile> icons = makeWebIcons();
    ASSERT_EQ(icons.size(), std::size(kWebIconSizes) + 1);
    for (size_t i = 0; i < std::size(kWebIconSizes); ++i) {
        EXPECT_EQ(icons[i].image.width, kWebIconSizes[i]) << icons[i].name;
    }
    const Image& maskable = icons.back().image;
    ASSERT_EQ(maskable.width, kWebMaskableIconSize);
    ASSERT_EQ(maskable.height, kWebMaskableIconSize);
    size_t clear = 0;
    for (uint8_t a : maskable.alpha) {
        clear += a != 255;
    }
    EXPECT_EQ(clear, 0u) << icons.back().name;
}

// WCAG's relative luminance of a 0xRRGGBB colour, 0 (black) .. 1 (white).
double relativeLuminance(uint32_t colour)
{
    auto linear = [](uint32_t channel) {
        const double c = (channel & 0xFF) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour >> 16) + 0.7152 * linear(colour >> 8) + 0.0722 * linear(colour);
}

// Most deaths come from enemy missiles, which cross the screen in under a
// second: every row of one must stand out from the sky, not just its head.
TEST_F(Art, EnemyMissilesAreBrightFromEndToEndAgainstTheSky)
{
    const Image& missile = made["enemymissile.png"];
    const Image& sky = made["background.png"];
    double brightestSky = 0;
    for (uint32_t c : sky.pixels) {
        brightestSky = std::max(brightestSky, relativeLuminance(c));
    }
    std::map<uint32_t, int> histogram;
    for (uint32_t c : sky.pixels) {
        ++histogram[c];
    }
    const double typicalSky = relativeLuminance(
        std::max_element(histogram.begin(), histogram.end(), [](auto& a, auto& b) {
            return a.second < b.second;
        })->first);
    ASSERT_LT(typicalSky, 0.02);
    for (int y = 0; y < missile.height; ++y) {
        double brightest = 0;
        for (int x = 0; x < missile.width; ++x) {
            brightest = std::max(brightest,
                                 relativeLuminance(missile.pixels[size_t(y) * missile.width + x]));
        }
        // Contrast ratio as WCAG counts it; 7:1 is its strongest grade for text.
        EXPECT_GE((brightest + 0.05) / (typicalSky + 0.05), 7.0) << "row " << y;
        EXPECT_GE(brightest, brightestSky * 0.7) << "row " << y << " is dimmer than the stars";
    }
}

TEST_F(Art, ImagesFitHowTheGameDrawsThem)
{
    std::string error;
    for (const ArtFile& variant : makePageArt(error)) {
        const std::string stands = variant.name.substr(0, variant.name.rfind('-')) + ".png";
        ASSERT_TRUE(made.contains(stands)) << variant.name << " stands for no image of the game";
        EXPECT_EQ(variant.image.width, made[stands].width) << variant.name;
        EXPECT_EQ(variant.image.height, made[stands].height) << variant.name;
    }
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

// The actions, in the table's order, whose keyboard keys include `key`. On
// the title "Arrows" stands for both arrow keys.
std::vector<size_t> actionsOfKey(const KeyTable& table, const std::string& key)
{
    std::vector<size_t> actions;
    for (size_t i = 0; i < table.size(); ++i) {
        for (const std::string& named : splitOn(table[i].at("keyboard"), " or ")) {
            if (named == key || (key == "Arrows" && named.ends_with(" arrow"))) {
                actions.push_back(i);
                break;
            }
        }
    }
    return actions;
}

TEST(Keys, TheTableNamesEveryActionOnceWithKeysAndWhatTheyDo)
{
    const KeyTable table = readKeyTable();
    ASSERT_FALSE(table.empty()) << "dist/keys.tsv has no actions";
    std::set<std::string> actions, keys;
    for (const auto& row : table) {
        ASSERT_TRUE(row.contains("action") && row.contains("keyboard") && row.contains("gamepad")
                    && row.contains("touch") && row.contains("does"));
        EXPECT_TRUE(actions.insert(row.at("action")).second) << row.at("action") << " twice";
        EXPECT_FALSE(row.at("keyboard").empty()) << row.at("action");
        EXPECT_FALSE(row.at("does").empty()) << row.at("action");
        for (const std::string& key : splitOn(row.at("keyboard"), " or ")) {
            EXPECT_TRUE(keys.insert(key).second) << key << " is given to two actions";
        }
    }
}

// The README's table has a column for each way of giving the controls, in
// the order of dist/keys.tsv's columns, then what the action does, under the
// headings cmake/generate.py gives them.
TEST(Keys, TheReadmeKeyTableIsTheKeyTable)
{
    const auto& columns = kReadmeHeadings;
    std::ifstream readme(std::string(TOLVANE_SOURCE_DIR) + "/README.md");
    std::vector<std::vector<std::string>> listed;  // the header row first
    bool inKeys = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("## ")) {
            inKeys = line == "## Keys, gamepad and touch";
            continue;
        }
        if (!inKeys || !line.starts_with("| ") || line.starts_with("| ---")) {
            continue;
        }
        // Cells between the bars, trimmed; an empty cell is no control.
        std::vector<std::string> cells = splitOn(line.substr(1, line.size() - 2), "|");
        for (std::string& cell : cells) {
            const size_t first = cell.find_first_not_of(' ');
            cell = first == std::string::npos
                ? ""
                : cell.substr(first, cell.find_last_not_of(' ') - first + 1);
        }
        ASSERT_EQ(cells.size(), std::size(columns)) << line;
        listed.push_back(cells);
    }
    ASSERT_FALSE(listed.empty()) << "no table under \"## Keys, gamepad and touch\" in README.md";
    std::vector<std::vector<std::string>> expected(1);
    for (const auto& column : columns) {
        expected.front().push_back(column.second);
    }
    for (const auto& row : readKeyTable()) {
        expected.emplace_back();
        for (const auto& column : columns) {
            expected.back().push_back(row.at(column.first));
        }
    }
    EXPECT_EQ(listed, expected) << "README.md's key table against dist/keys.tsv";
}

// The title is a picture, so its key list is made from the table when the
// art is (cmake/generate.py): it names only keys the table gives, for
// every action with words in the title column, in the table's order.
TEST(Keys, TheTitleNamesTheTableKeysInItsOrder)
{
    const KeyTable table = readKeyTable();
    std::vector<size_t> covered;
    for (const TitleKeyLine& line : keyboardTitle().lines) {
        for (const std::string& key : splitOn(line.keys, " ")) {
            if (key == "or") {
                continue;
            }
            const std::vector<size_t> actions = actionsOfKey(table, key);
            EXPECT_FALSE(actions.empty()) << "the title names " << key << ", which no action has";
            for (size_t action : actions) {
                if (std::find(covered.begin(), covered.end(), action) == covered.end()) {
                    covered.push_back(action);
                }
            }
        }
    }
    std::vector<size_t> expected;
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i].at("title").empty()) {
            expected.push_back(i);
        }
    }
    EXPECT_EQ(covered, expected) << "the actions on the title, by their place in dist/keys.tsv";
}

// The touch title's list names the touch controls by the names of the
// table's touch column (a cell's controls split on " or ", without their
// gloss in parentheses), a line's controls separated by ", ", each in the
// order of its first action there; together they give every action that
// has one (Start / pause gives two).
TEST(Keys, TheTouchTitleNamesTheTableTouchControlsInItsOrder)
{
    const KeyTable table = readKeyTable();
    std::vector<size_t> covered, firsts;
    for (const TitleKeyLine& line : touchTitle().lines) {
        for (const std::string& control : splitOn(line.keys, ", ")) {
            bool named = false;
            for (size_t i = 0; i < table.size(); ++i) {
                for (const std::string& cell : splitOn(table[i].at("touch"), " or ")) {
                    if (cell.substr(0, cell.find(" (")) != control) {
                        continue;
                    }
                    if (!named) {
                        firsts.push_back(i);
                    }
                    named = true;
                    if (std::find(covered.begin(), covered.end(), i) == covered.end()) {
                        covered.push_back(i);
                    }
                }
            }
            EXPECT_TRUE(named) << "the touch title names " << control << ", no touch control";
        }
    }
    std::vector<size_t> expected;
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i].at("touch").empty()) {
            expected.push_back(i);
        }
    }
    EXPECT_TRUE(std::is_sorted(firsts.begin(), firsts.end())) << "the touch controls' order";
    std::sort(covered.begin(), covered.end());
    EXPECT_EQ(covered, expected)
        << "the actions with a touch control, by their place in dist/keys.tsv";
    const auto start = std::find_if(
        table.begin(), table.end(), [](const auto& row) { return row.at("action") == "start"; });
    ASSERT_NE(start, table.end());
    const std::string starts = start->at("touch").substr(0, start->at("touch").find(" ("));
    EXPECT_NE(std::string(touchTitle().play).find(starts), std::string::npos)
        << "the touch title says which control starts";
}

}  // namespace
