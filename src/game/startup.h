// Bringing the run up and down: SDL, the window, the font and the images.
#pragma once

#include <string>

struct Game;

// Writes a line end, the message and a line end to standard error and ends
// the process with status 1. SDL_Quit runs at exit and restores the display.
[[noreturn]] void fatalExit(const std::string& message);

// Everything after the objects and settings: SDL, caption, video mode, font
// library, font and the images of kImageFiles. Any failure is fatal.
void startUp(Game& game);

// The steps of startUp after SDL's own start, for a harness that starts SDL
// on a driver of its choosing. Each failure is fatal, as at start-up.
// The 640 x 480 screen, cleared, full screen if the settings say so; the
// window a whole multiple of it that fits the desktop.
void openWindow(Game& game);
// The font library and the game's font.
void openFont(Game& game);
// The images of kImageFiles from `folder` into their slots, by their file names.
void loadImages(const char* folder);

// Frees the images and text surfaces, closes the font, shuts SDL down.
void shutDown(Game& game);
