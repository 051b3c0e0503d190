// Opening the game's font.
#include "game/font.h"

#include "platform/font_lookup.h"

// Tries the fixed path first, so the pattern lookup runs only when that file does not open.
TTF_Font* openGameFont()
{
    TTF_Font* font = OpenFontFile(kFontPath, kFontSize, kLargestFontFile);
    if (font == nullptr) {
        font = OpenFontFile(FindFontFile(kFontFallbackPattern), kFontSize, kLargestFontFile);
    }
    return font;
}
