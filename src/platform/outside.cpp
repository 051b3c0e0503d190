// The desktop: the window system's events and the ending signals.
#include "platform/outside.h"

#include "platform/events.h"
#include "platform/run.h"

Outside PollOutside()
{
    Outside outside;
    DrainEvents(outside);
    outside.quit = outside.quit || QuitSignalled();
    return outside;
}

void ShowPlayState(bool, bool)
{
}
