// The random generator's seed for the run.
#pragma once

// The calendar time, so that every run takes its own course. A test binary
// links a fixed one instead, to replay the same game.
unsigned RandomSeed();
