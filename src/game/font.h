// The game's 24-point font.
#pragma once

#include <SDL_ttf.h>

// On Windows an absolute path; elsewhere a path relative to the working
// directory ("c:" is then a folder name), so a player may put a font there.
inline constexpr const char* kFontPath = "c:/windows/fonts/COURBD.TTF";
inline constexpr const char* kFontFallbackPattern = "Courier New:bold";
inline constexpr int kFontSize = 24;

// The file at kFontPath if it opens; otherwise the face fontconfig matches
// for Courier New Bold (Liberation Mono Bold on Debian). nullptr if neither
// opens.
TTF_Font* openGameFont();
