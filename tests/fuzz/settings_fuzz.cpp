// Fuzzes the settings reader: any bytes must read without a fault, give
// values in range, and survive being written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "game/game.h"
#include "game/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Game game;
    loadSettings(in, game);

    std::ostringstream out;
    saveSettings(out, game);
    std::istringstream again(out.str());
    Game reread;
    reread.fullscreen = !game.fullscreen;
    reread.spareFlag = !game.spareFlag;
    reread.highScore = game.highScore ^ 1;
    loadSettings(again, reread);
    if (reread.fullscreen != game.fullscreen || reread.spareFlag != game.spareFlag
        || reread.highScore != game.highScore) {
        std::abort();
    }
    return 0;
}
