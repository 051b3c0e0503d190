// What the game does when the page around it is hidden (browser build only:
// on the desktop TakePageHidden() is never true).
#include "game/hidden.h"

#include "game/game.h"
#include "game/settings.h"
#include "platform/web.h"

void pageHidden(Game& game)
{
    // A tab being closed gets no later chance: the best score is written now.
    if (saveSettingsAndReport(game)) {
        PersistFiles();
    }
    // As P does: a hidden page's timers are throttled, and the game would
    // go on unseen at their rate.
    if (game.state == Playing) {
        game.state = Paused;
    }
}
