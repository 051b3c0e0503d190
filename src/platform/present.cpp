// The settings sdl12-compat and SDL2 read from the environment at start-up.
#include "platform/present.h"

#include <cstdlib>

// On software GL the OpenGL renderer costs several ms a frame and tens of
// MB; the framebuffer path (XShm on X11) presents for a fraction of that,
// and full screen still scales, through the software renderer. A scaled
// picture, full screen or in a window larger than the game's, keeps its
// pixels sharp: sdl12-compat's default smooths them into a blur.
void PreferSoftwarePresent()
{
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
}
