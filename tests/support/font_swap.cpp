// Preloaded into the game by the start-up tests: right after the first
// look (stat or lstat) at the file named by FONT_SWAP_PATH, renames the file
// named by FONT_SWAP_WITH (a FIFO) over it, once. So a game that looks at
// its font by name and then opens the name again meets the FIFO on every
// run, not just when a race is lost.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool swapped = false;

void swapAfterLook(const char* path)
{
    const char* watched = std::getenv("FONT_SWAP_PATH");
    const char* with = std::getenv("FONT_SWAP_WITH");
    if (swapped || watched == nullptr || with == nullptr || std::strcmp(path, watched) != 0) {
        return;
    }
    swapped = true;
    if (std::rename(with, watched) != 0) {
        std::perror("font_swap: rename");
    }
}

using LookFunction = int (*)(const char*, struct stat*);

int look(const char* name, const char* path, struct stat* found)
{
    const auto real = reinterpret_cast<LookFunction>(dlsym(RTLD_NEXT, name));
    const int result = real(path, found);
    if (result == 0) {
        swapAfterLook(path);
    }
    return result;
}

}  // namespace

extern "C" int stat(const char* path, struct stat* found)
{
    return look("stat", path, found);
}

extern "C" int lstat(const char* path, struct stat* found)
{
    return look("lstat", path, found);
}
