// The browser: its SDL decodes images in memory only when built with
// stb_image, and the page's own images were decoded as they were preloaded;
// it takes them by name, once the bytes have passed the checks.
#include "platform/picture.h"

#include <SDL_image.h>

SDL_Surface* DecodePng(const std::string& path, const std::string&)
{
    return IMG_Load(path.c_str());
}
