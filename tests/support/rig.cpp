// The game without a display, for tests and benchmarks.
#include "rig.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/font.h"
#include "util/util.h"

static void freeSurface(SDL_Surface*& surface)
{
    if (surface != nullptr) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
}

bool openHeadlessScreen(Game& game)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    game.screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 32, SDL_SWSURFACE);
    if (game.screen == nullptr || TTF_Init() == -1 || (game.font = openGameFont()) == nullptr) {
        return false;
    }
    SDL_FillRect(game.screen, nullptr, 0);
    return true;
}

bool openHeadlessGame(Game& game, const char* artFolder)
{
    if (!openHeadlessScreen(game)) {
        return false;
    }
    for (const ImageFile& image : kImageFiles) {
        const auto file
            = std::filesystem::path(artFolder) / std::filesystem::path(image.path).filename();
        *image.slot = LoadImage(file.c_str());
        if (*image.slot == nullptr) {
            return false;
        }
    }
    createObjects(game);
    return true;
}

void closeHeadlessGame(Game& game)
{
    releaseObjects(game);
    for (const ImageFile& image : kImageFiles) {
        freeSurface(*image.slot);
    }
    freeSurface(game.scoreText);
    freeSurface(game.gameOverText);
    if (game.font != nullptr) {
        TTF_CloseFont(game.font);
        game.font = nullptr;
    }
    TTF_Quit();
    SDL_Quit();
}

void setKey(SDLKey key, bool held)
{
    SDL_GetKeyState(nullptr)[key] = held ? 1 : 0;
}

void releaseAllKeys()
{
    int count = 0;
    Uint8* keys = SDL_GetKeyState(&count);
    std::memset(keys, 0, size_t(count));
}
