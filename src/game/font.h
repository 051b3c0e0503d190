// The game's 24-point font.
#pragma once

#include <SDL_ttf.h>
#include <cstddef>

// On Windows an absolute path; elsewhere a path relative to the working
// directory ("c:" is then a folder name), so a player may put a font there.
inline constexpr const char* kFontPath = "c:/windows/fonts/COURBD.TTF";
inline constexpr const char* kFontFallbackPattern = "Courier New:bold";
inline constexpr int kFontSize = 24;
// Far above any one face's file; a file larger than this is no font.
inline constexpr size_t kLargestFontFile = size_t(64) << 20;

// The file at kFontPath if it is a regular file of at most kLargestFontFile
// bytes and opens as a font; otherwise the face fontconfig matches for
// Courier New Bold (Liberation Mono Bold on Debian), held to the same.
// Whatever else stands at a font's path (a FIFO, a device, a folder) is
// never opened. nullptr if neither opens.
TTF_Font* openGameFont();
