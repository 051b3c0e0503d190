// Decoding a picture that the game has read whole and checked to be a PNG of
// a size it can use. The desktop decodes those very bytes with SDL_image's
// PNG decoder alone, so no other decoder ever sees them; the browser's SDL
// decodes only the images its page preloaded, by name (picture_web.cpp).
#pragma once

#include <SDL.h>
#include <string>

// The decoded surface as the file holds it (alpha kept), or nullptr with
// the reason in SDL's error.
SDL_Surface* DecodePng(const std::string& path, const std::string& bytes);
