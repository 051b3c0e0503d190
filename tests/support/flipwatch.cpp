// Preloaded into the game by bench/keys.sh: at every SDL_Flip, one line in
// the file named by FLIPWATCH_FILE, the wall clock in nanoseconds and the
// player's missile pixels (cyan: green, and bluer than red) in the column
// above the gun of a ship at the middle, where a game starts it.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int missilePixels(SDL_Surface* screen)
{
    int count = 0;
    for (int y = 30; y < 440; ++y) {
        const auto* row = static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch;
        for (int x = 331; x < 339; ++x) {
            const uint32_t pixel = *reinterpret_cast<const uint32_t*>(row + x * 4);
            Uint8 r = 0;
            Uint8 g = 0;
            Uint8 b = 0;
            SDL_GetRGB(pixel, screen->format, &r, &g, &b);
            count += g > 50 && b > r + 20 ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

extern "C" int SDL_Flip(SDL_Surface* screen)
{
    using FlipFunction = int (*)(SDL_Surface*);
    static FlipFunction real = reinterpret_cast<FlipFunction>(dlsym(RTLD_NEXT, "SDL_Flip"));
    static FILE* out = nullptr;
    if (out == nullptr) {
        const char* path = std::getenv("FLIPWATCH_FILE");
        out = path != nullptr ? std::fopen(path, "w") : nullptr;
    }
    if (out != nullptr && screen->format->BytesPerPixel == 4 && SDL_LockSurface(screen) == 0) {
        const int missile = missilePixels(screen);
        SDL_UnlockSurface(screen);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(out,
                     "%lld %d\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                     missile);
        std::fflush(out);
    }
    return real(screen);
}
