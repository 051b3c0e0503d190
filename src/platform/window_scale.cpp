// The window's size on the desktop, through sdl12-compat's window scaling:
// the game's surface stays as it is, and the present scales it.
#include "platform/window_scale.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

// Beyond 3 x the software present would take most of a frame: it costs
// 5 ms a frame at 3 x on a 2-core machine, and grows with the window's area.
constexpr int kLargestScale = 3;

int WindowScaleFor(int width, int height, int desktopWidth, int desktopHeight)
{
    int scale = kLargestScale;
    while (scale > 1 && (width * scale > desktopWidth || 9 * height * scale > 8 * desktopHeight)) {
        --scale;
    }
    return scale;
}

void ScaleWindowToDesktop(int width, int height)
{
    // After SDL's video start and before any video mode, this is the desktop.
    const SDL_VideoInfo* desktop = SDL_GetVideoInfo();
    if (desktop == nullptr || desktop->current_w <= 0 || desktop->current_h <= 0) {
        return;
    }
    const int scale = WindowScaleFor(width, height, desktop->current_w, desktop->current_h);
    setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(scale).c_str(), 0);
}
