// The settings sdl12-compat and SDL2 read from the environment at start-up.
#pragma once

// Asks sdl12-compat and SDL2 for the plain window framebuffer instead of the
// OpenGL renderer, and for nearest-neighbour scaling. Must run before
// SDL_Init; settings already in the environment win.
void PreferSoftwarePresent();
