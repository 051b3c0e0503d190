// The page around the game was hidden (browser build only).
#pragma once

struct Game;

// Saves the settings file and persists it, and pauses a game in play as P
// does. A failed save is reported on standard error; the game goes on.
void pageHidden(Game& game);
