// The browser: its SDL decodes images in memory only when built with
// stb_image; the page's IMG_Load (web/library.js) has the browser decode
// the file, once the bytes have passed the checks.
#include "platform/picture.h"

#include <SDL_image.h>

SDL_Surface* DecodePng(const std::string& path, const std::string&)
{
    return IMG_Load(path.c_str());
}
