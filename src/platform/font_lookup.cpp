// Finding an installed font file through fontconfig, and opening one.
#include "platform/font_lookup.h"

#include "platform/files.h"

#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

std::string FindFontFile(const char* name)
{
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (pattern == nullptr) {
        FcFini();
        return file;
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* path = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char*>(path);
    }
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    // The lookup is made once a run; keeping fontconfig's caches would only
    // show up as memory held until exit.
    FcFini();
    return file;
}

// SDL_ttf's TTF_OpenFont would open the name again, after the look, and
// might meet a FIFO swapped in there; it is handed the file opened and
// checked instead, which it keeps and reads as it draws and closes with
// the font.
TTF_Font* OpenFontFile(const std::string& path, int size, size_t largest)
{
    FileRead found;
    const int fd = path.empty() ? -1 : OpenSmallFile(path, largest, found);
    if (fd < 0) {
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromFP(file, 1);
    if (source == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    return TTF_OpenFontRW(source, 1, size);
}
