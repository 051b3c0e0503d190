// Preloaded into the game by bench/process.sh and the pace tests: counts
// SDL_Flip calls and keeps the count, as eight bytes, in the file named by
// FLIPCOUNT_FILE.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {
int countFile = -1;
uint64_t flips = 0;
}  // namespace

extern "C" int SDL_Flip(SDL_Surface* screen)
{
    using FlipFunction = int (*)(SDL_Surface*);
    static FlipFunction real = reinterpret_cast<FlipFunction>(dlsym(RTLD_NEXT, "SDL_Flip"));
    if (countFile < 0) {
        const char* path = std::getenv("FLIPCOUNT_FILE");
        countFile = path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -2;
    }
    ++flips;
    if (countFile >= 0) {
        (void)!pwrite(countFile, &flips, sizeof flips, 0);
    }
    return real(screen);
}
