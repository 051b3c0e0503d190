// Writes the game's images and its window icon into a folder (by default
// data/art), the icon theme's copies and the browser page's icons into
// another (by default data/icons), and the page's variants of the game's
// images into a third (by default data/web).
#include <cstdio>
#include <string>

#include "art.h"

static bool writeAll(const std::string& folder, const std::vector<ArtFile>& files)
{
    for (const ArtFile& file : files) {
        std::string error;
        const std::string path = folder + "/" + file.name;
        if (!writePng(path, file.image, error)) {
            std::fprintf(stderr, "tolvane-art: %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv)
{
    const std::string artFolder = argc > 1 ? argv[1] : "data/art";
    const std::string iconFolder = argc > 2 ? argv[2] : "data/icons";
    const std::string pageFolder = argc > 3 ? argv[3] : "data/web";
    std::string error;
    std::vector<ArtFile> art = makeAllArt(error);
    if (art.empty()) {
        std::fprintf(stderr, "tolvane-art: %s\n", error.c_str());
        return 1;
    }
    const std::vector<ArtFile> pageArt = makePageArt(error);
    if (pageArt.empty()) {
        std::fprintf(stderr, "tolvane-art: %s\n", error.c_str());
        return 1;
    }
    art.push_back(makeWindowIcon());
    const bool written = writeAll(artFolder, art) && writeAll(iconFolder, makeThemeIcons())
        && writeAll(iconFolder, makeWebIcons()) && writeAll(pageFolder, pageArt);
    return written ? 0 : 1;
}
