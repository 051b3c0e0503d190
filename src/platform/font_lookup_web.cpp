// The browser has no fontconfig: the page ships Liberation Mono Bold, subset
// to what the game draws (web/build.sh), at this one place.
#include "platform/font_lookup.h"

#include "platform/files.h"

std::string FindFontFile(const char*)
{
    return TOLVANE_FONT_FOLDER "/LiberationMono-Bold.ttf";  // dist/app.conf
}

// The page's file system is the game's own, where nothing is swapped in
// after the look; the page's TTF_OpenFont (web/library.js) reads the file
// by its name.
TTF_Font* OpenFontFile(const std::string& path, int size, size_t largest)
{
    if (path.empty() || LookAtFile(path, largest).status != FileRead::Read) {
        return nullptr;
    }
    return TTF_OpenFont(path.c_str(), size);
}
