// Writes the game's six images into a folder (by default data/art).
#include <cstdio>
#include <string>

#include "art.h"

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "data/art";
    const std::vector<ArtFile> files = makeAllArt();
    if (files.empty()) {
        std::fprintf(stderr, "tolvane-art: no font to set the title in\n");
        return 1;
    }
    for (const ArtFile& file : files) {
        std::string error;
        const std::string path = folder + "/" + file.name;
        if (!writePng(path, file.image, error)) {
            std::fprintf(stderr, "tolvane-art: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
