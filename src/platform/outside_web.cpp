// The browser: the page's events, and its being hidden (web/library.js).
#include "platform/outside.h"

#include "platform/events.h"

extern "C" int tolvane_take_page_hidden();

Outside PollOutside()
{
    Outside outside;
    DrainEvents(outside);
    // A hidden tab may be closed next with no later chance to save, and its
    // timers are throttled: the game would go on unseen at their rate.
    if (tolvane_take_page_hidden() != 0) {
        outside.saveNow = true;
        outside.lookedAway = true;
    }
    return outside;
}
