// Finding and opening the game's 24-point font.
#pragma once

#include <SDL_ttf.h>
#include <string>

inline constexpr const char* kFontPath = "c:/windows/fonts/COURBD.TTF";
inline constexpr int kFontSize = 24;

// The file fontconfig matches for Courier New Bold, or "" if none.
std::string findCourierBold();

// The fixed Windows path first; where that file cannot exist or open, the
// face fontconfig matches for Courier New Bold. nullptr if neither opens.
TTF_Font* openGameFont();
