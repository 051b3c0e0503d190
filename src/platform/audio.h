// How the game's unused audio starts on this machine's SDL.
#pragma once

// Asks SDL for its dummy audio driver, unless the environment names a
// driver. Must run before SDL's audio subsystem starts.
void PreferSilentAudio();
