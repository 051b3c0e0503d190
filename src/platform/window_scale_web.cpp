// The browser: the page scales the canvas to its window itself, with sharp
// pixels (web/page).
#include "platform/window_scale.h"

void ScaleWindowToDesktop(int, int)
{
}
