// Forced into every source of the browser build (the top-level CMakeLists.txt):
// functions of SDL 1.2 that Emscripten's library_sdl.js implements but that
// its headers do not declare.
#pragma once

#include <SDL/SDL.h>

#ifdef __cplusplus
extern "C" {
#endif
Uint8* SDL_GetKeyState(int* numkeys);
#ifdef __cplusplus
}
#endif
