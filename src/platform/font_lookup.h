// Finding an installed font file through fontconfig, and opening a font
// file for SDL_ttf.
#pragma once

#include <SDL_ttf.h>
#include <cstddef>
#include <string>

// The file fontconfig matches for a pattern such as "Courier New:bold", or
// "" if it matches none. Gives fontconfig's caches back before returning.
std::string FindFontFile(const char* pattern);

// The font in the file at `path` at `size` points, if the file is a regular
// file of at most `largest` bytes; nullptr otherwise, or if it is no font.
// Whatever else stands there (a FIFO, a device, a folder), even if swapped
// in after the look, is never opened to wait on or read.
TTF_Font* OpenFontFile(const std::string& path, int size, size_t largest);
