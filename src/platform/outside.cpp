// The desktop: the window system's events and the ending signals.
#include "platform/outside.h"

#include <SDL.h>
#include <string>

#include "platform/events.h"
#include "platform/run.h"

Outside PollOutside()
{
    Outside outside;
    DrainEvents(outside);
    // Keeps a quit that DrainEvents found; a caught signal's flag is never cleared, so it shows
    // again every frame.
    outside.quit = outside.quit || QuitSignalled();
    return outside;
}

void ShowPlayState(bool paused, bool)
{
    // Starts false, so no caption is set here before the first pause.
    static bool shown = false;
    if (paused == shown) {
        return;
    }
    const std::string caption = std::string(kWindowCaption) + (paused ? " (paused)" : "");
    SDL_WM_SetCaption(caption.c_str(), nullptr);
    shown = paused;
}
