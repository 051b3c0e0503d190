// The browser's SDL keeps no error: its SDL_SetError drops the reason, and
// its SDL_GetError says "unknown SDL-emscripten error" whatever went wrong.
// These keep the last reason, as SDL does on the desktop, so that a picture
// refused in the browser says why (LoadPng), in the desktop's words.
#include <SDL.h>
#include <cstdarg>
#include <cstdio>

namespace {

char lastError[256];

}  // namespace

extern "C" void SDL_SetError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(lastError, sizeof lastError, format, arguments);
    va_end(arguments);
}

extern "C" const char* SDL_GetError()
{
    return lastError;
}
