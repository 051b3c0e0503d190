// What the world around the game asks of the run: the window system, the
// ending signals and, in the browser, the page.
#pragma once

struct Outside {
    bool quit = false;        // the window was closed, or an ending signal came
    bool saveNow = false;     // the run may be ended without a chance to save later
    bool lookedAway = false;  // the player turned to something else
};

// Called once at the top of every frame. Empties SDL's event queue: it holds
// 128 events and drops new ones, quit included, once full, and nothing else
// reads it. Each request is reported once.
Outside PollOutside();

// The window's caption while play goes on; a pause adds " (paused)" to it.
inline constexpr const char* kWindowCaption = "Tolvane";

// Called once a frame with whether play is paused and whether the game is
// over, so that a player coming back to a frozen picture can tell it from a
// hang, and knows how to go on: the page says so beside the picture, the
// desktop's window says it is paused in its caption (full screen shows
// none). Only a change reaches the window system.
void ShowPlayState(bool paused, bool over);
