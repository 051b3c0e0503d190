// The page's on-screen controls, as web/page/touch.js holds them.
#include "platform/touch.h"

extern "C" uint32_t tolvane_touch_held();

uint32_t ReadTouch()
{
    return tolvane_touch_held();
}
