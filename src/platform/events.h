// SDL's event queue, as both builds read it.
#pragma once

#include "platform/outside.h"

// Empties the queue into what the events ask of the run.
void DrainEvents(Outside& outside);
