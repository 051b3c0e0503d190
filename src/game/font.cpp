// Opening the game's font.
#include "game/font.h"

#include "platform/files.h"
#include "platform/font_lookup.h"

// SDL_ttf opens the file by its name and reads it as it draws: looked at
// first, so that a FIFO there cannot hold the start, nor a device feed it.
static TTF_Font* openFontFile(const std::string& path)
{
    if (path.empty() || LookAtFile(path, kLargestFontFile).status != FileRead::Read) {
        return nullptr;
    }
    return TTF_OpenFont(path.c_str(), kFontSize);
}

TTF_Font* openGameFont()
{
    TTF_Font* font = openFontFile(kFontPath);
    if (font == nullptr) {
        font = openFontFile(FindFontFile(kFontFallbackPattern));
    }
    return font;
}
