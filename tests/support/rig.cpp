// Headless set-up with the real art, for the soak test and the benchmarks.
#include "rig.h"

#include <cstdlib>
#include <string>

#include "game/font.h"
#include "util/util.h"

namespace {

struct ArtSlot {
    const char* name;
    SDL_Surface** slot;
};

const ArtSlot kArt[] = {
    {"background.png", &img_background},
    {"enemy.png", &img_enemy},
    {"you.png", &img_player},
    {"missile.png", &img_missile},
    {"enemymissile.png", &img_enemyMissile},
    {"title.png", &img_title},
};

void freeSurface(SDL_Surface*& surface)
{
    if (surface != nullptr) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
}

}  // namespace

bool openHeadlessGame(Game& game, const char* artFolder)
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
    for (const ArtSlot& art : kArt) {
        *art.slot = LoadImage((std::string(artFolder) + "/" + art.name).c_str());
        if (*art.slot == nullptr) {
            return false;
        }
    }
    createObjects(game);
    return true;
}

void closeHeadlessGame(Game& game)
{
    releaseObjects(game);
    for (const ArtSlot& art : kArt) {
        freeSurface(*art.slot);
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

void setHeadlessKey(SDLKey key, bool held)
{
    SDL_GetKeyState(nullptr)[key] = held ? 1 : 0;
}
