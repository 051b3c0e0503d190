// How the game's unused audio starts on this machine's SDL.
#include "platform/audio.h"

#include <cstdlib>

// The game plays no sound, yet SDL's audio start would connect to the sound
// server (PulseAudio writes its files under the home or runtime folder) or
// fall back to ALSA, whose hot-plug thread then wakes ten times a second
// for the whole run. The dummy driver starts at once and runs nothing.
void PreferSilentAudio()
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}
