// The desktop: the checked bytes, to the PNG decoder alone. SDL_image's
// typed loaders still guess the type from the content; this one does not.
#include "platform/picture.h"

#include <SDL_image.h>

SDL_Surface* DecodePng(const std::string&, const std::string& bytes)
{
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) {
        return nullptr;
    }
    SDL_Surface* picture = IMG_LoadPNG_RW(source);
    SDL_RWclose(source);
    return picture;
}
