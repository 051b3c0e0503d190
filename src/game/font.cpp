// Opening the game's font.
#include "game/font.h"

#include "platform/font_lookup.h"

TTF_Font* openGameFont()
{
    TTF_Font* font = TTF_OpenFont(kFontPath, kFontSize);
    if (font == nullptr) {
        const std::string fallback = FindFontFile(kFontFallbackPattern);
        if (!fallback.empty()) {
            font = TTF_OpenFont(fallback.c_str(), kFontSize);
        }
    }
    return font;
}
