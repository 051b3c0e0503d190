// The browser has no fontconfig: the page ships Liberation Mono Bold, subset
// to what the game draws (web/build.sh), at this one place.
#include "platform/font_lookup.h"

std::string FindFontFile(const char*)
{
    return TOLVANE_FONT_FOLDER "/LiberationMono-Bold.ttf";  // dist/app.conf
}
