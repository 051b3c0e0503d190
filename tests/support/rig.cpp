// The game without a display, for tests and benchmarks: the game's own
// start-up steps after SDL's start on the dummy driver, and its shutdown.
#include "rig.h"

#include <cstdlib>
#include <cstring>

#include "game/startup.h"

bool openHeadlessScreen(Game& game)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    openWindow(game);
    openFont(game);
    return true;
}

bool openHeadlessGame(Game& game, const char* artFolder)
{
    if (!openHeadlessScreen(game)) {
        return false;
    }
    loadImages(artFolder);
    createObjects(game);
    return true;
}

void closeHeadlessGame(Game& game)
{
    releaseObjects(game);
    shutDown(game);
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
