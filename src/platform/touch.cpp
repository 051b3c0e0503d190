// The desktop shows no on-screen controls.
#include "platform/touch.h"

uint32_t ReadTouch()
{
    return 0;
}
