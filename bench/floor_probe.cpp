// The least a frame like the game's can cost on this stack: one event pump,
// one flip of a 640 x 480 x 32 double-buffered screen presented the way the
// game presents, and the game's own sleep (paceFrame). Runs for
// the given number of seconds; bench/process.sh measures the game against it.
// Its window is sized to the desktop as the game's is; "full" asks for full
// screen, as the game's settings may.
//   floor_probe SECONDS [PUMPS [full]]   (PUMPS per frame, 1 by default)
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/frame.h"
#include "platform/present.h"
#include "platform/window_scale.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: floor_probe SECONDS [PUMPS]\n");
        return 2;
    }
    const Uint32 runMs = static_cast<Uint32>(std::atoi(argv[1])) * 1000;
    const int pumps = argc > 2 ? std::atoi(argv[2]) : 1;
    const bool full = argc > 3 && std::strcmp(argv[3], "full") == 0;
    PreferSoftwarePresent();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor_probe: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_WM_SetCaption("Tolvane floor", nullptr);
    ScaleWindowToDesktop(640, 480);
    SDL_Surface* screen
        = SDL_SetVideoMode(640, 480, 32, full ? SDL_FULLSCREEN | SDL_DOUBLEBUF : SDL_DOUBLEBUF);
    if (screen == nullptr) {
        std::fprintf(stderr, "floor_probe: SDL_SetVideoMode failed: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    const Uint32 start = SDL_GetTicks();
    while (SDL_GetTicks() - start < runMs) {
        const Uint32 frameStart = SDL_GetTicks();
        for (int i = 0; i < pumps; ++i) {
            SDL_PumpEvents();
        }
        SDL_Flip(screen);
        paceFrame(frameStart);
    }
    SDL_Quit();
    return 0;
}
