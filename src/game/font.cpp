// Finding and opening the game's font.
#include "game/font.h"

#include <fontconfig/fontconfig.h>

std::string findCourierBold()
{
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Courier New:bold"));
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
    // The lookup is made once; give back fontconfig's caches at once.
    FcFini();
    return file;
}

TTF_Font* openGameFont()
{
    TTF_Font* font = TTF_OpenFont(kFontPath, kFontSize);
    if (font == nullptr) {
        const std::string fallback = findCourierBold();
        if (!fallback.empty()) {
            font = TTF_OpenFont(fallback.c_str(), kFontSize);
        }
    }
    return font;
}
