// Finding an installed font file through fontconfig.
#pragma once

#include <string>

// The file fontconfig matches for a pattern such as "Courier New:bold", or
// "" if it matches none. Gives fontconfig's caches back before returning.
std::string FindFontFile(const char* pattern);
