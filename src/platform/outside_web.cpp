// The browser: the page's events, its being hidden or losing the focus, and
// telling it when play is paused or over (web/library.js).
#include "platform/outside.h"

#include "platform/events.h"
#include "platform/web_bits.h"

extern "C" int tolvane_take_page_hidden();
extern "C" void tolvane_show_play_state(int paused, int over);

Outside PollOutside()
{
    Outside outside;
    DrainEvents(outside);
    // A hidden tab may be closed next with no later chance to save, and its
    // timers are throttled: the game would go on unseen at their rate. A
    // page that lost the focus no longer gets the keys.
    const int seen = tolvane_take_page_hidden();
    if ((seen & kPageHidden) != 0) {
        outside.saveNow = true;
    }
    if (seen != 0) {
        outside.lookedAway = true;
    }
    return outside;
}

void ShowPlayState(bool paused, bool over)
{
    tolvane_show_play_state(paused ? 1 : 0, over ? 1 : 0);
}
