// Requests to end the run that come from outside the keyboard: the window's
// close, and the ending signals (see run.h).
#pragma once

// Empties SDL's event queue and tells whether a quit was among the events or
// an ending signal has arrived.
// The queue holds 128 events and drops new ones, quit included, once full;
// nothing else reads it, so it is drained every frame.
bool PollQuitEvent();
