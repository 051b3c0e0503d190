// The browser has no fontconfig: the page ships Liberation Mono Bold, subset
// to what the game draws (web/build.sh), at this one place.
#include "platform/font_lookup.h"

std::string FindFontFile(const char*)
{
    return "data/fonts/LiberationMono-Bold.ttf";
}
